#include "EditChecks.h"
#include "mcpclients/JsonServers.h"
#include "mcpclients/TomlServers.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace tamblet::mcpclients;
using tamblet::mcpclients::testing::EditCase;

namespace
{
// Commands a path may hold: backslashes, a double quote, CR, TAB, DEL and UTF-8 letters.
const std::vector<std::string> commands = {
    "C:\\Users\\me\\AppData\\Local\\Programs\\Brimvale\\brimvale-cli.exe",
    "/opt/brimvale/bin/brimvale-cli",
    "C:\\odd \"quoted\"\\b.exe",
    "C:\\cr\rtab\tdel\x7F\\b.exe",
    "C:\\Users\\Zo\xC3\xAB\\\xE9\x9F\xB3\xE6\xA5\xBD\\\xF0\x9F\x8E\xB5\\brimvale-cli.exe",
};

std::string crlf (std::string text)
{
    std::string out;
    for (const char c : text)
    {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::size_t after (const std::string& text, const std::string& anchor)
{
    const auto at = text.find (anchor);
    EXPECT_NE (at, std::string::npos) << anchor;
    return at == std::string::npos ? 0 : at + anchor.size();
}

// A new member or table goes in just after `anchor`.
EditCase inserted (std::string name, std::string text, const std::string& anchor, bool roundTrips)
{
    EditCase c;
    c.name = std::move (name);
    c.text = std::move (text);
    c.from = c.to = after (c.text, anchor);
    c.roundTrips = roundTrips;
    return c;
}

// The JSON entry `"brimvale": <value>` is there; only its value is edited, its member removed.
EditCase replacedJson (std::string name, std::string text, const std::string& value, std::string oldCommand)
{
    EditCase c;
    c.name = std::move (name);
    c.text = std::move (text);
    c.from = after (c.text, "\"brimvale\": ");
    c.to = c.from + value.size();
    EXPECT_EQ (c.text.substr (c.from, value.size()), value);
    c.hasEntry = true;
    c.removeFrom = c.text.find ("\"brimvale\"");
    c.removeTo = c.to;
    c.oldCommand = std::move (oldCommand);
    return c;
}

// The TOML entry's lines run from its header to the end of `lastLine`; only they are edited.
EditCase replacedToml (std::string name, std::string text, const std::string& lastLine, std::string oldCommand)
{
    EditCase c;
    c.name = std::move (name);
    c.text = std::move (text);
    c.from = c.text.find ("[mcp_servers.brimvale]");
    c.to = after (c.text, lastLine);
    c.hasEntry = true;
    c.removeFrom = c.from;
    c.removeTo = c.to;
    c.oldCommand = std::move (oldCommand);
    return c;
}

const std::string claudeCode = R"json({
  "numStartups": 184,
  "installMethod": "native",
  "autoUpdates": true,
  "tipsHistory": {
    "new-user-warmup": 7,
    "memory-command": 3
  },
  "projects": {
    "/home/zoë/音楽/mastering": {
      "allowedTools": [],
      "history": [
        {
          "display": "make the «limiter» gentler – ünïcödé \u00e9 ✓ \ud83c\udfb5",
          "pastedContents": {}
        },
        {
          "display": "run \"brimvale-cli measure\" on C:\\tracks\\a.wav",
          "pastedContents": {"1": {"id": 1, "type": "text", "content": "tab\there"}}
        }
      ],
      "mcpServers": {},
      "enabledMcpjsonServers": [],
      "lastCost": 0.1234,
      "lastAPIDuration": 1.5e3
    }
  },
  "userID": "0f3c9a",
  "oauthAccount": {
    "emailAddress": "user@example.com",
    "organizationName": "Zoë's Studio"
  }
})json";

const std::string claudeCodeWithServers = R"json({
  "numStartups": 3,
  "mcpServers": {
    "context7": {
      "type": "stdio",
      "command": "npx",
      "args": ["-y", "@upstash/context7-mcp"],
      "env": {}
    }
  },
  "projects": {
    "C:\\Users\\me\\src": {"mcpServers": {"brimvale": {"command": "elsewhere"}}, "history": []}
  },
  "cachedChangelog": "## 1.0\n- «new» things\n"
}
)json";

const std::string claudeDesktop = R"json({
    "mcpServers": {
        "filesystem": {
            "command": "npx",
            "args": [
                "-y",
                "@modelcontextprotocol/server-filesystem",
                "C:\\Users\\me\\Desktop"
            ]
        },
        "github": {
            "command": "docker",
            "args": ["run", "-i", "--rm", "-e", "GITHUB_PERSONAL_ACCESS_TOKEN", "ghcr.io/github/github-mcp-server"],
            "env": {
                "GITHUB_PERSONAL_ACCESS_TOKEN": "ghp_SECRETsecretSECRET0123456789"
            }
        }
    },
    "globalShortcut": "Ctrl+Space"
}
)json";

const std::string claudeDesktopRegistered = R"json({
  "mcpServers": {
    "brimvale": {
      "command": "C:\\Old\\brimvale-cli.exe",
      "args": ["mcp"],
      "env": {"BRIMVALE_TOKEN": "s3cr3t"}
    },
    "postgres": {
      "command": "npx",
      "args": ["-y", "@modelcontextprotocol/server-postgres", "postgresql://user:p%40ss@localhost/db"]
    }
  }
})json";

const std::string cursorOneLine =
    "{\"mcpServers\":{\"linear\":{\"url\":\"https://mcp.linear.app/sse\",\"headers\":{\"Authorization\":\"Bearer lin_secret\"}}},"
    "\"editor.fontSize\":13}";

const std::string codex = "# Codex settings, kept by hand\n"
                          "model = \"o3\"   # the default model\n"
                          "approval_policy = \"on-request\"\t\n"
                          "sandbox_mode = 'workspace-write'  \n"
                          "notify = [\"notify-send\", \"Codex\"]\n"
                          "\n"
                          "[model_providers.azure]\n"
                          "name = \"Azure\"\n"
                          "base_url = \"https://example.openai.azure.com/openai\"\n"
                          "env_key = \"AZURE_OPENAI_API_KEY\"\n"
                          "query_params = { api-version = \"2025-04-01-preview\" }\n"
                          "\n"
                          "[mcp_servers.github]\n"
                          "command = \"docker\"\n"
                          "args = [\"run\", \"-i\", \"--rm\",\t# the image follows\n"
                          "        \"ghcr.io/github/github-mcp-server\"]\n"
                          "env = { GITHUB_TOKEN = \"ghp_secret\" }\n"
                          "\n"
                          "\t[mcp_servers.github.env_vars]  # indented\n"
                          "\tEXTRA = \"\u00fcber\"\n"
                          "  \n"
                          "# profiles below\n"
                          "[[profiles_list]]\n"
                          "name = \"fast\"\n"
                          "\n"
                          "[[profiles_list]]\n"
                          "name = \"deep\"\n"
                          "\n"
                          "[tui]\n"
                          "notifications = [\"agent-turn-complete\"]\n";

const std::string codexRegistered = "model = \"gpt-5\"\n"
                                    "\n"
                                    "[mcp_servers.brimvale]\n"
                                    "command = 'C:\\Old\\brimvale-cli.exe'\n"
                                    "args = [\"mcp\"]\n"
                                    "startup_timeout_sec = 20\n"
                                    "\n"
                                    "# its secrets\n"
                                    "[mcp_servers.brimvale.env]\n"
                                    "BRIMVALE_TOKEN = \"s3cr3t\"\n"
                                    "# the next server\n"
                                    "\n"
                                    "[mcp_servers.other]\n"
                                    "command = \"other\"\n";

std::vector<EditCase> jsonCases()
{
    std::vector<EditCase> cases = {
        inserted ("claude.json", claudeCode, "\"organizationName\": \"Zoë's Studio\"\n  }", false),
        inserted ("claude.json with servers", claudeCodeWithServers, "\"env\": {}\n    }", true),
        inserted ("desktop", claudeDesktop, "\"ghp_SECRETsecretSECRET0123456789\"\n            }\n        }", true),
        inserted ("cursor", cursorOneLine, "\"Bearer lin_secret\"}}", true),
        replacedJson ("desktop registered", claudeDesktopRegistered,
                      "{\n      \"command\": \"C:\\\\Old\\\\brimvale-cli.exe\",\n      \"args\": [\"mcp\"],\n"
                      "      \"env\": {\"BRIMVALE_TOKEN\": \"s3cr3t\"}\n    }",
                      "C:\\Old\\brimvale-cli.exe"),
    };
    cases.push_back (inserted ("desktop CRLF", crlf (claudeDesktop), crlf ("\"ghp_SECRETsecretSECRET0123456789\"\n            }\n        }"), true));
    cases.push_back (inserted ("claude.json CRLF", "\xEF\xBB\xBF" + crlf (claudeCode), crlf ("\"organizationName\": \"Zoë's Studio\"\n  }"), false));
    auto registered = replacedJson ("desktop registered CRLF", crlf (claudeDesktopRegistered),
                                    crlf ("{\n      \"command\": \"C:\\\\Old\\\\brimvale-cli.exe\",\n      \"args\": [\"mcp\"],\n"
                                          "      \"env\": {\"BRIMVALE_TOKEN\": \"s3cr3t\"}\n    }"),
                                    "C:\\Old\\brimvale-cli.exe");
    cases.push_back (registered);
    return cases;
}

std::vector<EditCase> tomlCases()
{
    std::vector<EditCase> cases = {
        inserted ("config.toml", codex, "\tEXTRA = \"\u00fcber\"\n", true),
        inserted ("config.toml CRLF", crlf (codex), "\tEXTRA = \"\u00fcber\"\r\n", true),
        inserted ("no servers", "model = \"o3\"\n[tui]\nx = 1 # end\n", "x = 1 # end\n", true),
        inserted ("no final line break", "model = \"o3\"", "model = \"o3\"", false),
        replacedToml ("registered", codexRegistered, "BRIMVALE_TOKEN = \"s3cr3t\"\n", "C:\\Old\\brimvale-cli.exe"),
        replacedToml ("registered CRLF", crlf (codexRegistered), "BRIMVALE_TOKEN = \"s3cr3t\"\r\n", "C:\\Old\\brimvale-cli.exe"),
    };
    return cases;
}
} // namespace

TEST (ClientFiles, JsonEditsChangeOnlyTheEntry)
{
    const auto format = makeJsonServers ("mcpServers");
    tamblet::mcpclients::testing::PythonEntryCheck python ("client-files-json", "json");
    for (const auto& c : jsonCases())
        for (const auto& command : commands)
        {
            expectOnlyTheEntryEdited (*format, c, command, " \t\r\n,");
            python.add (c.text, format->with (c.text, command), command);
        }
    python.expectAllRead();
}

TEST (ClientFiles, TomlEditsChangeOnlyTheEntry)
{
    const auto format = makeTomlServers ("mcp_servers");
    tamblet::mcpclients::testing::PythonEntryCheck python ("client-files-toml", "toml");
    for (const auto& c : tomlCases())
        for (const auto& command : commands)
        {
            expectOnlyTheEntryEdited (*format, c, command, " \t\r\n");
            python.add (c.text, format->with (c.text, command), command);
        }
    python.expectAllRead();
}

TEST (ClientFiles, ReRegisteringKeepsTheUsersEnvAndCommentsByteForByte)
{
    // Registered entries of each client's file to another command, with the user's env, extra
    // keys, tables below the entry and comments: re-registering changes the old command's value
    // (and arguments other than ["mcp"]) and not one byte more.
    const std::string claudeCodeRegistered = R"json({
  "numStartups": 12,
  "mcpServers": {
    "brimvale": {
      "type": "stdio",
      "command": "/home/zoë/old/brimvale-cli",
      "args": ["mcp", "--verbose"],
      "env": {
        "BRIMVALE_TOKEN": "s3cr3t",
        "LANG": "de_DE.UTF-8"
      }
    },
    "context7": {"command": "npx", "args": ["-y", "@upstash/context7-mcp"]}
  },
  "userID": "0f3c9a"
}
)json";
    const std::string cursorRegistered =
        "{\"mcpServers\":{\"brimvale\":{\"command\":\"C:\\\\Old\\\\b.exe\",\"env\":{\"K\":\"v\"},\"args\":[\"mcp\"],\"disabled\":false}},"
        "\"editor.fontSize\":13}";
    const std::string codexCommented = "# my Codex\n"
                                       "[mcp_servers.brimvale]   # registered by hand\n"
                                       "  command = \"/usr/old/brimvale-cli\" # the old build\n"
                                       "  args = [\n"
                                       "    \"mcp\", # the server\n"
                                       "    \"--log\",\n"
                                       "  ]\n"
                                       "  startup_timeout_sec = 20\n"
                                       "  env = { RUST_LOG = \"debug\" }\n"
                                       "\n"
                                       "  # its own table\n"
                                       "  [mcp_servers.brimvale.tools]\n"
                                       "  allowed = [\"measure\"]\n"
                                       "# after\n";
    struct Case
    {
        std::string name;
        std::string text;
        std::string oldCommand;
        std::string oldArguments;
        bool json;
    };
    const Case cases[] = {
        { "claude.json", claudeCodeRegistered, "\"/home/zoë/old/brimvale-cli\"", "[\"mcp\", \"--verbose\"]", true },
        { "claude.json CRLF", crlf (claudeCodeRegistered), "\"/home/zoë/old/brimvale-cli\"", "[\"mcp\", \"--verbose\"]", true },
        { "desktop", claudeDesktopRegistered, "\"C:\\\\Old\\\\brimvale-cli.exe\"", "", true },
        { "cursor", cursorRegistered, "\"C:\\\\Old\\\\b.exe\"", "", true },
        { "config.toml", codexRegistered, "'C:\\Old\\brimvale-cli.exe'", "", false },
        { "config.toml commented", codexCommented, "\"/usr/old/brimvale-cli\"",
          "[\n    \"mcp\", # the server\n    \"--log\",\n  ]", false },
        { "config.toml commented CRLF", crlf (codexCommented), "\"/usr/old/brimvale-cli\"",
          crlf ("[\n    \"mcp\", # the server\n    \"--log\",\n  ]"), false },
    };
    const auto json = makeJsonServers ("mcpServers");
    const auto toml = makeTomlServers ("mcp_servers");
    tamblet::mcpclients::testing::PythonEntryCheck jsonCheck ("re-registered-json", "json");
    tamblet::mcpclients::testing::PythonEntryCheck tomlCheck ("re-registered-toml", "toml");
    for (const auto& c : cases)
        for (const auto& command : commands)
        {
            SCOPED_TRACE (c.name);
            const auto& format = c.json ? *json : *toml;
            auto expected = c.text;
            if (! c.oldArguments.empty())
            {
                const auto at = expected.find (c.oldArguments);
                ASSERT_NE (at, std::string::npos);
                expected.replace (at, c.oldArguments.size(), "[\"mcp\"]");
            }
            const auto at = expected.find (c.oldCommand);
            ASSERT_NE (at, std::string::npos);
            expected.replace (at, c.oldCommand.size(), c.json ? jsonQuoteConfig (command) : tomlQuoteConfig (command));

            const auto edited = format.with (c.text, command);
            EXPECT_EQ (edited, expected);
            EXPECT_EQ (format.find (edited).command, command);
            EXPECT_EQ (format.with (edited, command), edited);
            (c.json ? jsonCheck : tomlCheck).add (c.text, edited, command);
        }
    jsonCheck.expectAllRead();
    tomlCheck.expectAllRead();
}

TEST (ClientFiles, ACommandThatIsNoUtf8StillLeavesAReadableFile)
{
    const std::string command = "C:\\bad\xFF\\b\xC3.exe";
    const std::string written = "C:\\bad\xEF\xBF\xBD\\b\xEF\xBF\xBD.exe";
    const auto json = makeJsonServers ("mcpServers");
    const auto toml = makeTomlServers ("mcp_servers");
    tamblet::mcpclients::testing::PythonEntryCheck jsonCheck ("bad-command-json", "json");
    tamblet::mcpclients::testing::PythonEntryCheck tomlCheck ("bad-command-toml", "toml");
    for (const auto& text : { std::string(), claudeDesktop })
    {
        const auto edited = json->with (text, command);
        EXPECT_EQ (json->find (edited).command, written);
        jsonCheck.add (text, edited, written);
    }
    for (const auto& text : { std::string(), codex })
    {
        const auto edited = toml->with (text, command);
        EXPECT_EQ (toml->find (edited).command, written);
        tomlCheck.add (text, edited, written);
    }
    jsonCheck.expectAllRead();
    tomlCheck.expectAllRead();
}

TEST (ClientFiles, OneEditorServesSeveralThreadsAtOnce)
{
    // The registry shares one editor of each format between the threads that add, remove and
    // repair entries: every call must give what it gives alone.
    const auto json = makeJsonServers ("mcpServers");
    const auto toml = makeTomlServers ("mcp_servers");
    const auto texts = std::vector<std::string> { claudeCode, claudeDesktop, claudeDesktopRegistered, codex, codexRegistered };
    std::vector<std::string> alone;
    for (const auto& text : texts)
        for (const auto* format : { json.get(), toml.get() })
            alone.push_back (format->with (text, commands[0]) + format->without (text) + format->find (text).problem);

    std::vector<std::vector<std::string>> results (4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back ([&]
                              {
                                  for (int round = 0; round < 20; ++round)
                                      for (const auto& text : texts)
                                          for (const auto* format : { json.get(), toml.get() })
                                              result.push_back (format->with (text, commands[0]) + format->without (text)
                                                                + format->find (text).problem);
                              });
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        for (std::size_t i = 0; i < result.size(); ++i)
            EXPECT_EQ (result[i], alone[i % alone.size()]);
}
