#pragma once

namespace tamblet::dorvel
{
/** The four ways the open track's measurement leaves the program; the values are the item ids
    of the share menu and of the window's Report menu. */
enum class ReportItem : int
{
    /** The plain-text report, copied to the clipboard. */
    copyText = 1,
    /** The TOML report, saved in a file the user names. */
    saveToml = 2,
    /** The JSON report, saved in a file the user names. */
    saveJson = 3,
    /** A picture of the window's content, saved as PNG. */
    savePicture = 4
};
} // namespace tamblet::dorvel
