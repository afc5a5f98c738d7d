"""Reads every case a test wrote with Python's own JSON and TOML readers: the output must read as
the input with the server entry's "command" set to C and its "args" to ["mcp"], every other key of
an entry that was there kept as it was (an entry that was no table becomes just those two).

A case is four files in the folder given: N.format ("json" or "toml"), N.in, N.out and N.command
(the command the entry must name, UTF-8). Prints each case that differs; exits 1 when any does."""
import json
import pathlib
import sys
import tomllib

SECTION = {"json": "mcpServers", "toml": "mcp_servers"}


def read(fmt, data):
    text = data.decode("utf-8-sig")
    if text.strip(" \t\r\n") == "":
        return {}
    return json.loads(text) if fmt == "json" else tomllib.loads(text)


def main(folder):
    failures = 0
    cases = sorted(pathlib.Path(folder).glob("*.format"))
    for case in cases:
        fmt = case.read_text().strip()
        base = case.with_suffix("")
        try:
            expected = read(fmt, base.with_suffix(".in").read_bytes())
            servers = expected.setdefault(SECTION[fmt], {})
            entry = servers.get("brimvale")
            servers["brimvale"] = {
                **(entry if isinstance(entry, dict) else {}),
                "command": base.with_suffix(".command").read_bytes().decode("utf-8"),
                "args": ["mcp"],
            }
            got = read(fmt, base.with_suffix(".out").read_bytes())
        except Exception as e:  # a reader's refusal is the case's failure, reported with the rest
            print(f"{base.name}: {type(e).__name__}: {e}")
            failures += 1
            continue
        if got != expected:
            print(f"{base.name}: read {got!r}, expected {expected!r}")
            failures += 1
    print(f"{len(cases)} cases, {failures} differ")
    return 1 if failures or not cases else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
