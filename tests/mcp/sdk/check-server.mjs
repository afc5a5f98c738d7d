// Drives "brimvale-cli mcp" with the official MCP TypeScript SDK, as an AI client would:
// initializes, lists the tools, and calls each of them. Then speaks the bare line protocol for
// what the SDK never sends: a batch whose call is cancelled while it runs, the end of input with
// long calls still queued, and a long check or tempo detection cancelled after its first paced
// progress report. Exits non-zero on the first mismatch.
// Usage: node check-server.mjs <path of brimvale-cli>
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import Ajv from "ajv";
import { deepStrictEqual } from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { homedir, tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { wavHeader } from "./wav.mjs";

const program = process.argv[2];
if (!program) {
  console.error("usage: node check-server.mjs <brimvale-cli>");
  process.exit(2);
}

function check(condition, what) {
  if (!condition) throw new Error(what);
}

// A 16-bit stereo WAV of a 1 kHz sine with a peak of -23 dBFS on both channels: -23 LUFS.
function writeMinus23Wav(path, seconds) {
  const rate = 48000;
  const frames = rate * seconds;
  const amplitude = Math.pow(10, -23 / 20) * 32767;
  const data = Buffer.alloc(frames * 4);
  for (let i = 0; i < frames; ++i) {
    const v = Math.round(amplitude * Math.sin((2 * Math.PI * 1000 * i) / rate));
    data.writeInt16LE(v, i * 4);
    data.writeInt16LE(v, i * 4 + 2);
  }
  const header = wavHeader(data.length, rate, 16);
  writeFileSync(path, Buffer.concat([header, data]));
}

// A stereo WAV of 16 or 24 bits of two channels' samples (-1..1; the right one defaults to the left).
function writeStereoWav(path, rate, left, right = left, bits = 16) {
  const bytes = bits / 8, top = 2 ** (bits - 1) - 1;
  const data = Buffer.alloc(left.length * 2 * bytes);
  for (let i = 0; i < left.length; ++i) {
    for (const [c, channel] of [left, right].entries()) {
      const v = Math.round(Math.max(-1, Math.min(1, channel[i])) * top);
      data.writeIntLE(v, (i * 2 + c) * bytes, bytes);
    }
  }
  const header = wavHeader(data.length, rate, bits);
  writeFileSync(path, Buffer.concat([header, data]));
}

// A click every 60 / bpm seconds at 44.1 kHz: 5 ms of a decaying 2 kHz tone, then silence.
function clickTrack(seconds, bpm) {
  const rate = 44100;
  const samples = new Float64Array(Math.round(rate * seconds));
  const burst = Math.floor(0.005 * rate);
  for (let start = 0; start < samples.length; start += (60 / bpm) * rate) {
    const first = Math.round(start);
    for (let i = 0; i < burst && first + i < samples.length; ++i)
      samples[first + i] = 0.8 * Math.exp(-i / (0.001 * rate)) * Math.sin((2 * Math.PI * 2000 * i) / rate);
  }
  return samples;
}

function crc8(bytes) {
  let crc = 0;
  for (const b of bytes) {
    crc ^= b;
    for (let i = 0; i < 8; ++i) crc = crc & 0x80 ? ((crc << 1) ^ 0x07) & 0xff : (crc << 1) & 0xff;
  }
  return crc;
}

function crc16(bytes) {
  let crc = 0;
  for (const b of bytes) {
    crc ^= b << 8;
    for (let i = 0; i < 8; ++i) crc = crc & 0x8000 ? ((crc << 1) ^ 0x8005) & 0xffff : (crc << 1) & 0xffff;
  }
  return crc;
}

// FLAC's frame numbers are written as UTF-8 is.
function frameNumber(n) {
  if (n < 0x80) return [n];
  if (n < 0x800) return [0xc0 | (n >> 6), 0x80 | (n & 0x3f)];
  if (n < 0x10000) return [0xe0 | (n >> 12), 0x80 | ((n >> 6) & 0x3f), 0x80 | (n & 0x3f)];
  return [0xf0 | (n >> 18), 0x80 | ((n >> 12) & 0x3f), 0x80 | ((n >> 6) & 0x3f), 0x80 | (n & 0x3f)];
}

// A 16-bit, 48 kHz FLAC file of 8 channels of digital silence, every frame of 4096 samples a
// constant: under a megabyte for half an hour, which still takes the meters many seconds.
function writeSilentFlac(path, minutes) {
  const rate = 48000, block = 4096, channels = 8;
  const frames = Math.floor((rate * 60 * minutes) / block);
  const info = Buffer.alloc(42);
  info.write("fLaC", 0);
  info.writeUInt8(0x80, 4); // the last metadata block, STREAMINFO
  info.writeUIntBE(34, 5, 3);
  info.writeUInt16BE(block, 8);
  info.writeUInt16BE(block, 10);
  const packed = (BigInt(rate) << 44n) | (BigInt(channels - 1) << 41n) | (15n << 36n) | BigInt(frames * block);
  info.writeBigUInt64BE(packed, 18);
  const parts = [info];
  for (let n = 0; n < frames; ++n) {
    // Sync, 4096 samples at 48 kHz, independent channels of 16 bits, the frame number.
    const frame = [0xff, 0xf8, 0xca, ((channels - 1) << 4) | 0x08, ...frameNumber(n)];
    frame.push(crc8(frame));
    for (let c = 0; c < channels; ++c) frame.push(0, 0, 0); // a constant subframe of 0
    const crc = crc16(frame);
    frame.push(crc >> 8, crc & 0xff);
    parts.push(Buffer.from(frame));
  }
  writeFileSync(path, Buffer.concat(parts));
}

// The server on bare JSON lines: what it writes is kept, message by message, until taken.
class LineServer {
  constructor(program) {
    this.child = spawn(program, ["mcp"], { stdio: ["pipe", "pipe", "inherit"] });
    this.messages = [];
    this.exited = new Promise((resolve) => this.child.on("exit", (code) => resolve({ code, at: performance.now() })));
    // Once the output is read to its end too, which may come after the exit.
    this.closed = new Promise((resolve) => this.child.on("close", resolve));
    let text = "";
    this.child.stdout.setEncoding("utf8");
    this.child.stdout.on("data", (chunk) => {
      text += chunk;
      for (let end = text.indexOf("\n"); end >= 0; end = text.indexOf("\n")) {
        this.messages.push(JSON.parse(text.slice(0, end)));
        text = text.slice(end + 1);
      }
    });
  }

  send(message) {
    this.child.stdin.write(JSON.stringify(message) + "\n");
  }

  // Takes the first message that passes the test, waiting at most that long for it.
  async take(test, seconds, what) {
    const deadline = performance.now() + seconds * 1000;
    for (;;) {
      const i = this.messages.findIndex(test);
      if (i >= 0) return this.messages.splice(i, 1)[0];
      if (performance.now() > deadline) throw new Error(`no ${what} within ${seconds} s`);
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
  }
}

// The tools in the order the server lists them; the ones not built yet are simply missing.
const toolOrder = ["measure_loudness", "streaming_targets", "loudness_curve", "loudness_picture", "master_audio",
                   "master_targets", "check_mix", "detect_tempo", "match_reference"];

const onePathSchema = {
  type: "object",
  properties: { path: { type: "string", description: "absolute path of the audio file; ~ is the home folder" } },
  required: ["path"],
  additionalProperties: false,
};

const readOnly = (title) => ({ title, readOnlyHint: true, destructiveHint: false, idempotentHint: true, openWorldHint: false });
const nullable = (description) => ({ type: ["number", "null"], description });
const typed = (type, description) => (description === undefined ? { type } : { type, description });

const tempoSchema = {
  type: "object",
  properties: {
    file: typed("string"),
    seconds: typed("number"),
    determined: typed("boolean", "false: too short, silent, or no beat to lock on"),
    tempo: typed("string", '"128.0 BPM", or "no steady beat found"'),
    bpm: nullable("the tempo, 0.1 BPM"),
    confidence: nullable("0..1"),
    confidence_label: typed("string", "high (>= 0.5), medium (>= 0.28), low or undetermined"),
    alternatives_bpm: { type: "array", items: typed("number"), description: "half and double time, within 60..180 BPM" },
    beat_period_seconds: nullable("seconds between beats"),
    first_beat_seconds: nullable("the first beat's place"),
    varies: typed("boolean", "the tempo's 10-90 % span is over 6 % and 5 BPM"),
    range_low_bpm: nullable("that span's low end"),
    range_high_bpm: nullable("that span's high end"),
    whole_track_bpm: nullable("the whole track's own tempo, before the tempo over time"),
    candidates: {
      type: "array",
      items: { type: "object", properties: { bpm: typed("number"), score: typed("number") }, required: ["bpm", "score"] },
    },
    damaged: typed("boolean", "non-finite samples were found and read as silence, or the stream is broken and only the audio before the break was analysed"),
  },
  required: ["file", "determined", "tempo", "bpm", "confidence", "confidence_label", "damaged"],
};

const objectOf = (properties, required) => ({ type: "object", properties, required });
const numberOrNull = { type: ["number", "null"] };
const checkSchema = objectOf(
  {
    file: typed("string"),
    loudness: typed("string", "the readings in one line"),
    readings: objectOf({ integrated_lufs: numberOrNull, true_peak_dbtp: numberOrNull, lra_lu: numberOrNull, plr_db: numberOrNull },
                       ["integrated_lufs", "true_peak_dbtp"]),
    unmastered: typed("string", "none, quiet, peaks_over or clipped"),
    unmastered_hint: typed("string", '"Looks like an unmastered mix: ...", empty when it does not'),
    source_damaged: typed("string", "the file holds less audio than its header promises, or audio that did not decode: what was read of it; absent for a whole file"),
    found: {
      type: "array",
      items: objectOf(
        {
          kind: typed("string"),
          name: typed("string"),
          words: typed("string", "the engine's sentence: relay it"),
          style: typed("string", "error, warning, note or reading"),
          severity: typed("number", "0..1, how much it matters for the master"),
          confidence: typed("number", "0..1, how firmly it is measured"),
          handled_by: typed("string", "hpf, monoBass: the mastering chain's device that deals with it; person: a new mix or export does; nothing: it describes the file"),
          handled: typed("boolean"),
          numbers: { type: "array", items: objectOf({ name: typed("string"), value: typed("number"), unit: typed("string") }, ["name", "value", "unit"]) },
          places: { type: "array", items: typed("string") },
          places_seconds: { type: "array", items: typed("number") },
        },
        ["kind", "name", "words", "style", "severity", "confidence", "numbers", "places"]),
    },
    not_measured: { type: "array", items: objectOf({ kind: typed("string"), name: typed("string"), reason: typed("string"), words: typed("string") }, ["kind", "name", "reason"]) },
    not_found: { type: "array", items: objectOf({ kind: typed("string"), name: typed("string") }, ["kind", "name"]) },
  },
  ["file", "found", "not_measured", "not_found"]);

// What the command prints for a file, less its final line break.
function commandText(command, path) {
  const run = spawnSync(program, [command, path], { encoding: "utf8" });
  return run.stdout.replace(/\n$/, "");
}

const ajv = new Ajv({ strict: false });
function checkValid(schema, value, what) {
  const validate = ajv.compile(schema);
  check(validate(value), `${what} does not fit its output schema: ${JSON.stringify(validate.errors)}`);
}

function checkListed(tools, name, title, outputSchema) {
  const tool = tools.find((t) => t.name === name);
  check(tool !== undefined, `tools/list lacks ${name}`);
  deepStrictEqual(tool.inputSchema, onePathSchema, `${name}'s input schema`);
  deepStrictEqual(tool.annotations, readOnly(title), `${name}'s annotations`);
  deepStrictEqual(tool.outputSchema, outputSchema, `${name}'s output schema`);
  check(tool.title === title, `${name}'s title ${tool.title}`);
  return tool;
}

async function checkRefusals(client, name, example) {
  const givePath = `give path, an absolute path of an audio file, e.g. {"path": "/Users/me/Music/${example}"}`;
  const cases = [
    [{}, givePath],
    [{ path: "" }, givePath],
    [{ path: 3 }, givePath],
    [{ path: example }, "path: not an absolute path (this program cannot know which folder you mean)"],
  ];
  for (const [args, text] of cases) {
    const answer = await client.callTool({ name, arguments: args });
    check(answer.isError === true, `${name} ${JSON.stringify(args)} was not refused`);
    check(answer.content[0].text === text, `${name} ${JSON.stringify(args)}: ${answer.content[0].text}`);
    check(answer.structuredContent === undefined, `${name} ${JSON.stringify(args)} gave structured content`);
  }
}

async function checkTempo(client, tools, folder) {
  const listed = checkListed(tools, "detect_tempo", "Detect tempo", tempoSchema);
  const measure = tools.find((t) => t.name === "measure_loudness").description;
  const notes = measure.slice(measure.indexOf("Reads ") + 6, measure.indexOf(". The files are read here"));
  check(notes.length > 0 && listed.description.includes(`Reads ${notes}; nothing is uploaded.`),
        `detect_tempo's description lacks the format notes "${notes}"`);

  const clicks = join(folder, "clicks.wav");
  writeStereoWav(clicks, 44100, clickTrack(60, 120));
  const found = await client.callTool({ name: "detect_tempo", arguments: { path: clicks } });
  check(!found.isError, `detect_tempo failed: ${found.content[0].text}`);
  const tempo = found.structuredContent;
  checkValid(tempoSchema, tempo, "detect_tempo's answer");
  check(tempo.determined === true && Math.abs(tempo.bpm - 120) <= 0.5, `tempo of the click track: ${JSON.stringify(tempo)}`);
  check(tempo.damaged === false, `the whole click track is marked damaged: ${JSON.stringify(tempo)}`);
  check(tempo.tempo === `${tempo.bpm.toFixed(1)} BPM`, `tempo headline ${tempo.tempo}`);
  deepStrictEqual(tempo.alternatives_bpm, [60], "half time of 120 BPM");
  check(Math.abs(tempo.beat_period_seconds - 0.5) <= 0.005, `beat period ${tempo.beat_period_seconds}`);
  check(found.content[0].text === commandText("tempo", clicks), `detect_tempo's text: ${found.content[0].text}`);

  const silence = join(folder, "silence.wav");
  writeStereoWav(silence, 44100, new Float64Array(441000));
  const none = await client.callTool({ name: "detect_tempo", arguments: { path: silence } });
  check(!none.isError, `detect_tempo on silence failed: ${none.content[0].text}`);
  const nothing = none.structuredContent;
  checkValid(tempoSchema, nothing, "detect_tempo's answer on silence");
  check(nothing.determined === false && nothing.tempo === "no steady beat found" && nothing.bpm === null,
        `tempo of silence: ${JSON.stringify(nothing)}`);
  check("range_low_bpm" in nothing && nothing.range_low_bpm === null, "range_low_bpm of silence is not null");
  check(none.content[0].text === commandText("tempo", silence), `detect_tempo's text on silence: ${none.content[0].text}`);

  await checkRefusals(client, "detect_tempo", "song.wav");
  const missing = join(folder, "missing.wav");
  const lost = await client.callTool({ name: "detect_tempo", arguments: { path: missing } });
  check(lost.isError === true && lost.content[0].text === `${missing}\n  Failed      no such file`,
        `detect_tempo of a missing file: ${lost.content[0].text}`);
  const home = await client.callTool({ name: "detect_tempo", arguments: { path: "~/brimvale-no-such-song.wav" } });
  check(home.content[0].text === `${join(homedir(), "brimvale-no-such-song.wav")}\n  Failed      no such file`,
        `detect_tempo of a file in the home folder: ${home.content[0].text}`);
}

// A 1 kHz sine at a quarter of full scale, that many seconds at 48 kHz.
function tone(seconds, offset = 0) {
  const samples = new Float64Array(48000 * seconds);
  for (let i = 0; i < samples.length; ++i) samples[i] = 0.25 * Math.sin((2 * Math.PI * 1000 * i) / 48000) + offset;
  return samples;
}

const severityOrder = ["error", "warning", "note"];
const styleRank = (style) => (severityOrder.includes(style) ? severityOrder.indexOf(style) : 3);

async function checkMix(client, tools, folder, long) {
  checkListed(tools, "check_mix", "Check a mix", checkSchema);

  const offset = join(folder, "offset.wav");
  writeStereoWav(offset, 48000, tone(10, 0.02), tone(10, -0.15), 24);
  const checked = await client.callTool({ name: "check_mix", arguments: { path: offset } });
  check(!checked.isError, `check_mix failed: ${checked.content[0].text}`);
  const mix = checked.structuredContent;
  checkValid(checkSchema, mix, "check_mix's answer");
  check(checked.content[0].text === commandText("check", offset), `check_mix's text: ${checked.content[0].text}`);
  const dc = mix.found[0];
  check(dc?.kind === "dcOffset" && dc.style === "error" && typeof dc.name === "string" && typeof dc.words === "string",
        `the first finding: ${JSON.stringify(dc)}`);
  const numbers = dc.numbers.map((n) => [n.name, Math.round(n.value * 1000) / 1000, n.unit]);
  deepStrictEqual(numbers, [["largest offset", 0.15, "of full scale"], ["left", 0.02, "of full scale"], ["right", -0.15, "of full scale"]],
                  "the DC offset's numbers");
  for (let i = 1; i < mix.found.length; ++i) {
    const [a, b] = [mix.found[i - 1], mix.found[i]];
    check(styleRank(a.style) < styleRank(b.style) || (a.style === b.style && a.severity >= b.severity) ||
          (styleRank(a.style) === 3 && styleRank(b.style) === 3 && a.severity >= b.severity),
          `found out of order: ${a.kind} ${a.style} ${a.severity} before ${b.kind} ${b.style} ${b.severity}`);
  }
  const line = checked.content[0].text.split("\n").find((l) => l.startsWith("  Loudness        "));
  check(mix.loudness === line.slice(18), `check_mix's loudness ${mix.loudness} against ${line}`);
  const shown = mix.loudness.split(", ").map((part) => part.match(/(-?[0-9.]+|\u2014)/)[0]);
  const numbersOf = [mix.readings.integrated_lufs, mix.readings.true_peak_dbtp, mix.readings.lra_lu, mix.readings.plr_db];
  deepStrictEqual(numbersOf.map((v) => (v === null ? "\u2014" : v.toFixed(1))), shown, "readings against the loudness line");

  // The long file clips once at 75.4 s; its check reports its progress, paced, as it goes.
  const reports = [];
  const started = performance.now();
  const clipped = await client.callTool({ name: "check_mix", arguments: { path: long } }, undefined, {
    onprogress: (p) => reports.push({ at: performance.now(), ...p }),
    timeout: 100000,
  });
  check(!clipped.isError, `check_mix on the long file failed: ${clipped.content[0].text}`);
  checkValid(checkSchema, clipped.structuredContent, "check_mix's answer on the long file");
  const clip = clipped.structuredContent.found.find((f) => f.kind === "clipping");
  check(clip !== undefined && clip.places[0] === "1:15" && Math.abs(clip.places_seconds[0] - 75.4) < 0.01,
        `the clip's place: ${JSON.stringify(clip)}`);
  checkPaced(reports, "Checking the mix", "Checking: ", "check_mix");
  console.log(`check_mix: a 3-minute file in ${((performance.now() - started) / 1000).toFixed(1)} s with ${reports.length - 1} paced reports`);

  await checkRefusals(client, "check_mix", "mix.wav");
  const notes = join(folder, "notes.txt");
  writeFileSync(notes, "not audio\n");
  const unread = await client.callTool({ name: "check_mix", arguments: { path: notes } });
  check(unread.isError === true && unread.content[0].text.endsWith(`  Failed          cannot read ${notes}`) &&
        unread.structuredContent === undefined, `check_mix of a text file: ${unread.content[0].text}`);
  const home = await client.callTool({ name: "check_mix", arguments: { path: "~/brimvale-no-such-mix.wav" } });
  check(home.content[0].text.startsWith(`${join(homedir(), "brimvale-no-such-mix.wav")}\n`),
        `check_mix of a file in the home folder: ${home.content[0].text}`);
}

// Progress notifications as the client got them: the opening one at 0 of 1000, then the prefix
// and a whole per cent, growing, at most one a second.
function checkPaced(reports, opening, prefix, tool) {
  check(reports.length >= 2, `${tool} sent ${reports.length} progress reports`);
  deepStrictEqual([reports[0].progress, reports[0].total, reports[0].message], [0, 1000, opening], `${tool}'s first progress`);
  for (let i = 1; i < reports.length; ++i) {
    const r = reports[i];
    check(r.message === `${prefix}${Math.floor(r.progress / 10)}%` && r.total === 1000 && r.progress <= 1000, `progress ${JSON.stringify(r)}`);
    check(r.progress > reports[i - 1].progress, `progress fell: ${JSON.stringify(reports)}`);
    // The server waits a second between reports; what the pipe adds is far below 0.2 s.
    check(r.at - reports[i - 1].at >= 800, `two progress reports ${(r.at - reports[i - 1].at).toFixed(0)} ms apart`);
  }
}

// A long call's progress on bare lines: its first message, then "<prefix>N%" at most once a second
// with N never falling; a second call is cancelled after its first paced report, is never answered,
// and the worker is free for a call sent right after.
async function checkPacedAndCancelled(tool, file, opening, prefix) {
  const server = new LineServer(program);
  try {
    server.send({ jsonrpc: "2.0", id: 1, method: "initialize", params: { protocolVersion: "2025-06-18", capabilities: {}, clientInfo: { name: "lines", version: "1" } } });
    await server.take((m) => m.id === 1, 10, "answer to initialize");
    server.send({ jsonrpc: "2.0", method: "notifications/initialized" });
    const call = (id) => ({ jsonrpc: "2.0", id, method: "tools/call", params: { name: tool, arguments: { path: file }, _meta: { progressToken: `p${id}` } } });
    const progressOf = (id) => (m) => m.method === "notifications/progress" && m.params?.progressToken === `p${id}`;

    server.send(call(2));
    const first = await server.take(progressOf(2), 10, `${tool}'s first progress`);
    deepStrictEqual([first.params.progress, first.params.total, first.params.message], [0, 1000, opening], `${tool}'s first progress`);
    const reports = [{ at: performance.now(), ...first.params }];
    for (;;) {
      const i = server.messages.findIndex((m) => progressOf(2)(m) || m.id === 2);
      if (i < 0) { await sleep(0.005); continue; }
      const m = server.messages.splice(i, 1)[0];
      if (m.id === 2) { check(!m.result.isError, `${tool} on the long file failed: ${m.result.content[0].text}`); break; }
      reports.push({ at: performance.now(), ...m.params });
    }
    checkPaced(reports, opening, prefix, tool);

    server.send(call(3));
    await server.take((m) => progressOf(3)(m) && m.params.message.startsWith(prefix), 10, `${tool}'s paced progress`);
    server.send({ jsonrpc: "2.0", method: "notifications/cancelled", params: { requestId: 3, reason: "check" } });
    const sentAt = performance.now();
    server.send({ jsonrpc: "2.0", id: 4, method: "tools/call", params: { name: "streaming_targets", arguments: {} } });
    await server.take((m) => m.id === 4, 1, "an answer to streaming_targets after the cancel");
    const seconds = (performance.now() - sentAt) / 1000;
    await sleep(0.5);
    check(!server.messages.some((m) => m.id === 3), `the cancelled ${tool} was answered`);
    console.log(`${tool}: ${reports.length - 1} paced reports; after a cancel the next call was answered in ${seconds.toFixed(3)} s`);
  } finally {
    if (server.child.exitCode === null) server.child.kill();
  }
}

const sleep = (seconds) => new Promise((resolve) => setTimeout(resolve, seconds * 1000));

async function checkLineProtocol(long) {
  const server = new LineServer(program);
  try {
    const measure = (id) => ({
      jsonrpc: "2.0",
      id,
      method: "tools/call",
      params: { name: "measure_loudness", arguments: { paths: [long] }, _meta: { progressToken: `p${id}` } },
    });
    const started = (id) => (m) => m.method === "notifications/progress" && m.params?.progressToken === `p${id}`;
    server.send({ jsonrpc: "2.0", id: 1, method: "initialize", params: { protocolVersion: "2025-06-18", capabilities: {}, clientInfo: { name: "lines", version: "1" } } });
    await server.take((m) => m.id === 1, 10, "answer to initialize");
    server.send({ jsonrpc: "2.0", method: "notifications/initialized" });

    // A batch's call runs while the server reads on: a cancel sent meanwhile ends it early, and
    // the batch's one answer, held back until then, has no entry for it.
    server.send([measure(10), { jsonrpc: "2.0", id: 11, method: "ping" }]);
    await server.take(started(10), 10, "progress of the batch's call");
    check(!server.messages.some(Array.isArray), "the batch was answered while its call ran");
    const cancelledAt = performance.now();
    server.send({ jsonrpc: "2.0", method: "notifications/cancelled", params: { requestId: 10, reason: "check" } });
    const answer = await server.take(Array.isArray, 3, "answer to the batch after its call's cancel");
    const cancelSeconds = (performance.now() - cancelledAt) / 1000;
    check(JSON.stringify(answer) === '[{"jsonrpc":"2.0","id":11,"result":{}}]', `the batch's answer: ${JSON.stringify(answer)}`);

    // The end of input with one long call running and two queued: the process ends at once.
    for (const id of [20, 21, 22]) server.send(measure(id));
    await server.take(started(20), 10, "progress of the first call");
    const closedAt = performance.now();
    server.child.stdin.end();
    const exit = await Promise.race([server.exited, sleep(3).then(() => null)]);
    check(exit !== null, "the server still ran 3 s after its input ended");
    const exitSeconds = (exit.at - closedAt) / 1000;
    check(exit.code === 0, `the server ended with ${exit.code}`);
    await Promise.race([server.closed, sleep(3)]);
    check(!server.messages.some((m) => [20, 21, 22].includes(m.id)), "a call cut off by the end of input was answered");
    console.log(`a batch's cancelled call ended after ${cancelSeconds.toFixed(3)} s; ` +
                `the server ended ${exitSeconds.toFixed(3)} s after its input, with three long calls left`);
  } finally {
    if (server.child.exitCode === null) server.child.kill();
  }
}

const folder = mkdtempSync(join(tmpdir(), "brimvale-sdk-"));
const client = new Client({ name: "brimvale-sdk-check", version: "1.0.0" });
let failed = false;
try {
  const wav = join(folder, "minus23.wav");
  writeMinus23Wav(wav, 5);

  await client.connect(new StdioClientTransport({ command: program, args: ["mcp"], stderr: "inherit" }));

  const { tools } = await client.listTools();
  const names = tools.map((t) => t.name);
  for (const name of ["measure_loudness", "streaming_targets", "loudness_curve", "loudness_picture", "check_mix", "detect_tempo"])
    check(names.includes(name), `tools/list lacks ${name}: ${names.join(", ")}`);
  deepStrictEqual(names, toolOrder.filter((name) => names.includes(name)), `tools/list's order: ${names.join(", ")}`);
  check(names.length === new Set(names).size && names.every((name) => toolOrder.includes(name)), `tools/list: ${names.join(", ")}`);

  const measured = await client.callTool({ name: "measure_loudness", arguments: { paths: [wav] } });
  check(!measured.isError, `measure_loudness failed: ${JSON.stringify(measured.content)}`);
  const track = measured.structuredContent?.tracks?.[0];
  check(track !== undefined, "measure_loudness gave no track in its structured content");
  check(Math.abs(track.integrated_lufs - -23.0) <= 0.1, `integrated_lufs ${track.integrated_lufs}, not -23.0`);
  check(measured.content[0]?.type === "text" && measured.content[0].text.includes(wav), "measure_loudness text");

  const refused = await client.callTool({ name: "measure_loudness", arguments: { paths: ["a.wav"] } });
  check(refused.isError === true, "a relative path was not refused");

  const curve = await client.callTool({ name: "loudness_curve", arguments: { path: wav, step_seconds: 1 } });
  check(!curve.isError, `loudness_curve failed: ${JSON.stringify(curve.content)}`);
  check(curve.structuredContent?.time_s?.length === 5, `loudness_curve points: ${curve.structuredContent?.time_s}`);
  check(curve.content[0].text.split("\n")[1] === "time_s,short_term_lufs,momentary_lufs", "loudness_curve CSV head");

  const picture = await client.callTool({ name: "loudness_picture", arguments: { path: wav, width: 640, height: 300 } });
  check(!picture.isError, `loudness_picture failed: ${JSON.stringify(picture.content?.[0])}`);
  const png = picture.content[1];
  check(png?.type === "image" && png.mimeType === "image/png", "loudness_picture gave no PNG image");
  const bytes = Buffer.from(png.data, "base64");
  check(bytes.readUInt32BE(16) === 640 && bytes.readUInt32BE(20) === 300, "loudness_picture PNG size");

  const targets = await client.callTool({ name: "streaming_targets", arguments: {} });
  check(!targets.isError, "streaming_targets failed");
  const services = targets.structuredContent?.services ?? [];
  check(services.length === 9, `streaming_targets gave ${services.length} services`);
  check(services[0].key === "spotify" && services[0].quieter_track === "within_headroom", "spotify entry");

  await checkTempo(client, tools, folder);
  // Three minutes of tone that clips once, at 75.4 s, for 40 samples.
  const clipping = join(folder, "clips-once.wav");
  const song = tone(180);
  song.fill(1, Math.round(75.4 * 48000), Math.round(75.4 * 48000) + 40);
  writeStereoWav(clipping, 48000, song, song, 24);
  await checkMix(client, tools, folder, clipping);

  console.log("brimvale-cli mcp answered the MCP SDK client as expected");

  const long = join(folder, "silent-half-hour.flac");
  writeSilentFlac(long, 30);
  await checkLineProtocol(long);
  await checkPacedAndCancelled("detect_tempo", long, "Detecting the tempo", "Tempo: ");
  await checkPacedAndCancelled("check_mix", clipping, "Checking the mix", "Checking: ");
} catch (error) {
  console.error(`MCP SDK check failed: ${error.message}`);
  failed = true;
} finally {
  await client.close().catch(() => {});
  rmSync(folder, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
