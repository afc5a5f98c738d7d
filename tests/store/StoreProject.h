#pragma once

#include "brimvale/store/ProjectFolders.h"
#include "brimvale/store/ProjectStore.h"
#include "brimvale/store/Sqlite.h"

#include "StoreTestSupport.h"
#include "tests/support/TempUser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace storetest
{
/** A project folder inside the projects root (in the run's temporary user folder), with its
    source file and an open store; the folder goes when the project does. */
struct Project
{
    Project()
    {
        static int counter = 0;
        folderPath = std::filesystem::path (tamblet::brimvale::projectsRoot().getFullPathName().toStdString())
                     / ("Song " + std::to_string (::getpid()) + "-" + std::to_string (counter++));
        std::filesystem::create_directories (folderPath);
        folder = juce::File (folderPath.string());
        source = folder.getChildFile ("Song.wav");
        write (source, "source bytes");
        juce::String error;
        store = tamblet::brimvale::ProjectStore::open (folder, source, error);
        EXPECT_NE (store, nullptr) << error;
    }
    ~Project()
    {
        store.reset();
        std::error_code ignored;
        std::filesystem::remove_all (folderPath, ignored);
    }
    Project (const Project&) = delete;
    Project& operator= (const Project&) = delete;

    std::string database() const { return (folderPath / "project.db").string(); }

    /** A second connection to the project's file, as another program would have. */
    tamblet::brimvale::sqlite::Connection second() const { return tamblet::brimvale::sqlite::openDatabase (database()); }

    static void write (const juce::File& file, const std::string& bytes)
    {
        std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    std::filesystem::path folderPath;
    juce::File folder;
    juce::File source;
    std::unique_ptr<tamblet::brimvale::ProjectStore> store;
};

/** The single integer `query` gives on the connection. */
inline std::int64_t integerOf (sqlite3* db, const std::string& query)
{
    using namespace tamblet::brimvale::sqlite;
    const auto statement = prepareStatement (db, query);
    EXPECT_TRUE (stepRow (*statement)) << query;
    return columnInteger (*statement, 0);
}
} // namespace storetest
