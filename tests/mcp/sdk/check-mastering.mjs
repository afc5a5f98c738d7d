// Drives the mastering tools of "brimvale-cli mcp" with the official MCP TypeScript SDK, as an AI
// client would: their listing, a real master for two targets read back by measure_loudness and by
// ffmpeg's ebur128 filter as an outside meter, progress, a cancel through the SDK's abort, the
// argument names the server refuses, and a master matched to a reference that peaks over 0 dBTP.
// Exits non-zero on the first mismatch.
// Usage: node check-mastering.mjs <path of brimvale-cli>
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import Ajv from "ajv";
import { deepStrictEqual } from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { wavHeader } from "./wav.mjs";

const program = process.argv[2];
if (!program) {
  console.error("usage: node check-mastering.mjs <brimvale-cli>");
  process.exit(2);
}

function check(condition, what) {
  if (!condition) throw new Error(what);
}

// A 32-bit float stereo WAV of the given samples, so that a reference may peak over full scale.
function writeFloatWav(path, rate, samples) {
  const data = Buffer.alloc(samples.length * 8);
  for (let i = 0; i < samples.length; ++i) {
    data.writeFloatLE(samples[i], i * 8);
    data.writeFloatLE(samples[i], i * 8 + 4);
  }
  const header = wavHeader(data.length, rate, 32, 3);
  writeFileSync(path, Buffer.concat([header, data]));
}

// A 24-bit stereo WAV of the given samples (-1..1) on both channels.
function write24BitWav(path, rate, samples) {
  const data = Buffer.alloc(samples.length * 6);
  for (let i = 0; i < samples.length; ++i) {
    const v = Math.round(Math.max(-1, Math.min(1, samples[i])) * 8388607);
    data.writeIntLE(v, i * 6, 3);
    data.writeIntLE(v, i * 6 + 3, 3);
  }
  const header = wavHeader(data.length, rate, 24);
  writeFileSync(path, Buffer.concat([header, data]));
}

// A quiet little song at 48 kHz: a bass and two partials that swell and fade each beat, with a
// noise hat, about -20 LUFS; room for every target to make it louder.
function song(seconds) {
  const rate = 48000;
  const samples = new Float64Array(rate * seconds);
  let seed = 12345;
  for (let i = 0; i < samples.length; ++i) {
    const t = i / rate;
    const beat = (t * 2) % 1;
    const swell = Math.exp(-3 * beat);
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const noise = seed / 1073741824 - 1;
    samples[i] = 0.12 * swell * Math.sin(2 * Math.PI * 55 * t) + 0.05 * Math.sin(2 * Math.PI * 440 * t) * (0.5 + 0.5 * swell) +
                 0.03 * Math.sin(2 * Math.PI * 1320 * t) + 0.02 * noise * Math.exp(-40 * beat);
  }
  return samples;
}

// A tone at about -17 LUFS with a 5 ms burst every second whose peak is `peakDb` dBFS.
function reference(seconds, peakDb) {
  const rate = 48000;
  const samples = new Float64Array(rate * seconds);
  const quiet = Math.pow(10, -17 / 20), loud = Math.pow(10, peakDb / 20);
  for (let i = 0; i < samples.length; ++i) {
    const t = i / rate;
    samples[i] = (t % 1 < 0.005 ? loud : quiet) * Math.sin(2 * Math.PI * 1000 * t);
  }
  return samples;
}

// ffmpeg's reading of a file: its integrated loudness and true peak.
function ebur128(path) {
  const run = spawnSync("ffmpeg", ["-nostats", "-hide_banner", "-i", path, "-filter_complex", "ebur128=peak=true", "-f", "null", "-"],
                        { encoding: "utf8" });
  const summary = run.stderr.slice(run.stderr.lastIndexOf("Summary:"));
  const integrated = Number(summary.match(/I:\s+(-?[0-9.]+) LUFS/)?.[1]);
  const peak = Number(summary.match(/Peak:\s+(-?[0-9.]+) dBFS/)?.[1]);
  check(Number.isFinite(integrated) && Number.isFinite(peak), `ffmpeg's ebur128 summary of ${path}: ${summary}`);
  return { integrated, peak };
}

const typed = (type, description) => (description === undefined ? { type } : { type, description });
const nullable = (type) => ({ type: [type, "null"] });
const hints = (title, readOnly) => ({ title, readOnlyHint: readOnly, destructiveHint: false, idempotentHint: readOnly, openWorldHint: false });

const outDir = typed("string", "absolute path of the folder for the masters; beside the source when absent");
const format = { type: "string", enum: ["wav", "aiff", "flac"], description: "the masters' file format; wav when absent" };
const bits = {
  type: "integer",
  enum: [16, 24, 32],
  description: "the masters' bit depth: 32 is float, wav only; flac and aiff take at most 24; fewer bits than the master has are dithered; the target's when absent (24; cd 16)",
};
const force = typed("boolean", "master a source that clips: without it, a target that would make it louder is refused (its clipped peaks would only get louder); false when absent");
const pathList = (description) => ({ type: "array", items: { type: "string" }, minItems: 1, description });

const masterAudioInput = {
  type: "object",
  properties: {
    path: typed("string", "absolute path of the audio file; ~ is the home folder. Give path or files"),
    files: pathList("absolute paths of several audio files, each mastered for every target; in place of path"),
    targets: { type: "array", items: { type: "string" }, minItems: 1, description: 'target names from master_targets, e.g. ["spotify", "dense"]; by-ear: clean, dense and extreme' },
    lufs: typed("number", "Own's loudness, LUFS: -20 to -6 LUFS in steps of 0.5; only with the target own; -14 when absent"),
    tp: typed("number", "Own's true-peak ceiling, dBTP: -3, -2, -1.5, -1, -0.5, -0.3 or -0.1 dBTP; only with the target own; -1 when absent"),
    out_dir: outDir,
    damage: typed("boolean", "also return each master's damage: its grade and a number from 0 (none) to 4 (the worst); false when absent"),
    precise: typed("boolean", 'also a more careful master beside each one, before the steep break in damage per LU ("song (Dense, precise).wav"), its outcome and evidence in `precise`; takes about 3x the time and grades the damage; false when absent'),
    saturation: { type: "string", enum: ["neutral", "warm"], description: "the modes' saturation (clean, dense, extreme): neutral, or warm (tape); a target is always neutral; neutral when absent" },
    format,
    bits,
    force,
  },
  required: ["targets"],
  additionalProperties: false,
};

const numberOrNull = nullable("number");
const stepSchema = {
  type: "object",
  properties: { driveDb: numberOrNull, lufs: numberOrNull, damage: numberOrNull, priceLu: numberOrNull, thresholdLu: numberOrNull,
                passed: typed("boolean"), made: typed("integer"), kept: typed("boolean") },
};
const preciseSchema = {
  type: "object",
  properties: {
    outcome: { type: "string", enum: ["stepped back", "kept", "none"] },
    words: typed("string"),
    file: nullable("string"),
    problem: typed("string"),
    lufs: numberOrNull,
    truePeakDbtp: numberOrNull,
    damage: typed("string"),
    damageNumber: numberOrNull,
    steps: { type: "array", items: stepSchema },
  },
  required: ["outcome", "words", "file", "steps"],
};
const masterProperties = {
  source: typed("string"), target: typed("string"), name: typed("string"), file: nullable("string"),
  problem: typed("string"), note: typed("string"), sourceDamaged: typed("string"), format: typed("string"),
  lufs: numberOrNull, truePeakDbtp: numberOrNull, lraLu: numberOrNull, plrDb: numberOrNull, gainDb: numberOrNull,
  targetLufs: typed("number"), ceilingDbtp: typed("number"), devicesUsed: typed("integer"), devicesOffered: typed("integer"),
  devices: typed("string"), said: { type: "array", items: typed("string") }, damage: nullable("string"), damageNumber: numberOrNull,
  precise: preciseSchema,
};
const masterSchema = { type: "object", properties: masterProperties, required: ["source", "target", "name", "file"] };
const masterAudioOutput = { type: "object", properties: { masters: { type: "array", items: masterSchema } }, required: ["masters"] };

const targetRow = {
  type: "object",
  properties: { key: typed("string"), alias: typed("string"), name: typed("string"), group: typed("string"), lufs: numberOrNull,
                auto: typed("boolean"), upToLufs: numberOrNull, tpDbtp: typed("number"), sampleRate: nullable("integer"), bitDepth: nullable("integer") },
  required: ["key", "alias", "name", "group", "lufs", "auto", "upToLufs", "tpDbtp", "sampleRate", "bitDepth"],
};
const masterTargetsOutput = { type: "object", properties: { targets: { type: "array", items: targetRow } }, required: ["targets"] };

const matchInput = {
  type: "object",
  properties: {
    path: typed("string", "absolute path of the audio file to master; ~ is the home folder. Give path or files"),
    files: pathList("absolute paths of several audio files, each mastered as loud as the reference; in place of path"),
    reference: typed("string", "absolute path of the track whose loudness to match"),
    out_dir: outDir,
    format,
    bits,
    force,
  },
  required: ["reference"],
  additionalProperties: false,
};
const difference = {
  type: ["object", "null"],
  properties: { lufs: typed("number", "LU, the master less the reference"), true_peak_db: typed("number", "dB, the master less the reference"), words: typed("string") },
};
const matchOutput = {
  type: "object",
  properties: {
    reference: {
      type: "object",
      properties: { file: typed("string"), integrated_lufs: typed("number"), true_peak_dbtp: typed("number"), lra_lu: numberOrNull, plr_db: numberOrNull, readings: typed("string") },
      required: ["file", "integrated_lufs", "true_peak_dbtp"],
    },
    target_lufs: typed("number", "the loudness mastered to: the reference's"),
    ceiling_dbtp: typed("number", "the true-peak ceiling used"),
    ceiling_capped: typed("boolean", "the reference peaks over 0.0 dBTP, so the ceiling is 0.0"),
    ceiling: typed("string", "the ceiling used and why, in words"),
    masters: { type: "array", items: { ...masterSchema, properties: { ...masterProperties, difference } } },
  },
  required: ["reference", "target_lufs", "ceiling_dbtp", "ceiling_capped", "ceiling", "masters"],
};

const ajv = new Ajv({ strict: false });
function checkValid(schema, value, what) {
  const validate = ajv.compile(schema);
  check(validate(value), `${what} does not fit its output schema: ${JSON.stringify(validate.errors)}`);
}

function checkListing(tools) {
  const names = tools.map((t) => t.name);
  const picture = names.indexOf("loudness_picture");
  deepStrictEqual(names.slice(picture + 1, picture + 3), ["master_audio", "master_targets"], `tools/list: ${names.join(", ")}`);
  check(names[names.length - 1] === "match_reference", `tools/list does not end with match_reference: ${names.join(", ")}`);
  const cases = [
    ["master_audio", "Master audio", false, masterAudioInput, masterAudioOutput],
    ["master_targets", "Mastering targets", true, { type: "object", properties: {}, additionalProperties: false }, masterTargetsOutput],
    ["match_reference", "Master to a reference", false, matchInput, matchOutput],
  ];
  for (const [name, title, readOnly, input, output] of cases) {
    const tool = tools.find((t) => t.name === name);
    check(tool.title === title, `${name}'s title ${tool.title}`);
    deepStrictEqual(tool.annotations, hints(title, readOnly), `${name}'s annotations`);
    deepStrictEqual(tool.inputSchema, input, `${name}'s input schema`);
    deepStrictEqual(tool.outputSchema, output, `${name}'s output schema`);
  }
  check(tools.find((t) => t.name === "match_reference").description.startsWith('Masters audio files on this computer as loud as a reference track ("make it as loud as this song")'),
        "match_reference's description");
}

async function measured(client, path) {
  const answer = await client.callTool({ name: "measure_loudness", arguments: { paths: [path] } });
  check(!answer.isError, `measure_loudness of ${path}: ${answer.content[0].text}`);
  return answer.structuredContent.tracks[0];
}

const filesIn = (folder) => readdirSync(folder).sort();

async function checkMaster(client, folder, wav) {
  const reports = [];
  const answer = await client.callTool({ name: "master_audio", arguments: { path: wav, targets: ["spotify,dense"] } }, undefined, {
    onprogress: (p) => reports.push({ at: performance.now(), ...p }),
    timeout: 600000,
  });
  check(!answer.isError, `master_audio failed: ${answer.content[0].text}`);
  checkValid(masterAudioOutput, answer.structuredContent, "master_audio's answer");
  const masters = answer.structuredContent.masters;
  deepStrictEqual(masters.map((m) => [m.target, m.name, m.file]),
                  [["spotify", "Spotify", join(folder, "song (Spotify).wav")], ["dense", "Dense", join(folder, "song (Dense).wav")]],
                  "master_audio's masters");
  for (const master of masters)
    check(master.format === "WAV 24-bit, 48000 Hz", `${master.name}'s format ${master.format}`);
  for (const master of masters) {
    const track = await measured(client, master.file);
    check(Math.abs(master.lufs - track.integrated_lufs) <= 0.1,
          `${master.name}'s master object says ${master.lufs} LUFS, measure_loudness reads ${track.integrated_lufs}`);
  }
  const spotify = await measured(client, masters[0].file);
  check(Math.abs(spotify.integrated_lufs + 14) <= 0.1 && spotify.true_peak_dbtp <= -1.0,
        `measure_loudness reads the Spotify master as ${spotify.integrated_lufs} LUFS, ${spotify.true_peak_dbtp} dBTP`);
  const outside = ebur128(masters[0].file);
  check(Math.abs(outside.integrated + 14) <= 0.2 && outside.peak <= -0.9, `ffmpeg reads the Spotify master as ${JSON.stringify(outside)}`);

  deepStrictEqual([reports[0]?.progress, reports[0]?.total, reports[0]?.message], [0, 1000, "Making 2 master(s)"], "master_audio's first progress");
  for (let i = 1; i < reports.length; ++i) {
    const r = reports[i];
    check(r.message === `Mastering: ${Math.floor(r.progress / 10)}%` && r.total === 1000, `progress ${JSON.stringify(r)}`);
    check(r.progress > reports[i - 1].progress, `progress fell: ${JSON.stringify(reports)}`);
    check(r.at - reports[i - 1].at >= 800, `two progress reports ${(r.at - reports[i - 1].at).toFixed(0)} ms apart`);
  }

  const again = await client.callTool({ name: "master_audio", arguments: { path: wav, targets: ["spotify"] } }, undefined, { timeout: 600000 });
  check(again.structuredContent.masters[0].file === join(folder, "song (Spotify) 2.wav"), `the second master: ${again.content[0].text}`);
  console.log(`master_audio: Spotify and Dense masters with ${reports.length - 1} paced reports; ffmpeg reads ${JSON.stringify(outside)}`);
}

// The root mean square of a 24-bit PCM WAV's first channel over `frames` frames that end `before`
// frames before the file's end.
function wavTailRms(path, frames, before) {
  const bytes = readFileSync(path);
  let at = 12, data = -1, length = 0, channels = 0, bits = 0;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString("latin1", at, at + 4), size = bytes.readUInt32LE(at + 4);
    if (id === "fmt ") channels = bytes.readUInt16LE(at + 10), bits = bytes.readUInt16LE(at + 22);
    if (id === "data") { data = at + 8; length = size; break; }
    at += 8 + size + (size & 1);
  }
  check(data > 0 && bits === 24 && channels > 0, `${path} is not a 24-bit PCM WAV`);
  const frameBytes = 3 * channels, total = Math.floor(length / frameBytes);
  let sum = 0;
  for (let i = total - before - frames; i < total - before; ++i) {
    const v = bytes.readIntLE(data + i * frameBytes, 3) / 8388608;
    sum += v * v;
  }
  return Math.sqrt(sum / frames);
}

// A limited master keeps its source's end: a steady 440 Hz sine's Dense master reads over its
// last 20 ms what it reads a second earlier, within 1 dB.
async function checkSineEnd(client, folder) {
  const rate = 44100, sine = new Float64Array(12 * rate);
  for (let i = 0; i < sine.length; ++i) sine[i] = 0.3 * Math.sin(2 * Math.PI * 440 * i / rate);
  const wav = join(folder, "sine.wav");
  write24BitWav(wav, rate, sine);
  const answer = await client.callTool({ name: "master_audio", arguments: { path: wav, targets: ["dense"] } }, undefined, { timeout: 600000 });
  check(!answer.isError, `master_audio of the sine failed: ${answer.content[0].text}`);
  const file = answer.structuredContent.masters[0].file;
  const frames = Math.round(0.02 * rate);
  const change = 20 * Math.log10(wavTailRms(file, frames, 0) / wavTailRms(file, frames, rate));
  check(Math.abs(change) <= 1, `the sine's Dense master ends ${change.toFixed(2)} dB from its steady level`);
  console.log(`master_audio: the sine's Dense master ends ${change.toFixed(2)} dB from its steady level`);
}

// What went over the wire: every message the client sent and every one the server answered.
function watchWire(transport) {
  const wire = { sent: [], received: [] };
  const send = transport.send.bind(transport);
  transport.send = (message, options) => {
    wire.sent.push(message);
    return send(message, options);
  };
  const receive = transport.onmessage;
  transport.onmessage = (message, extra) => {
    wire.received.push(message);
    receive(message, extra);
  };
  return wire;
}

async function checkCancel(client, wire, folder, wav) {
  const before = filesIn(folder);
  const abort = new AbortController();
  let paced = false;
  const call = client.callTool({ name: "master_audio", arguments: { path: wav, targets: ["club"] } }, undefined, {
    signal: abort.signal,
    timeout: 600000,
    onprogress: (p) => {
      if (p.message.startsWith("Mastering: ") && !paced) {
        paced = true;
        abort.abort("the user changed their mind");
      }
    },
  });
  const outcome = await call.then(() => "answered", (error) => error);
  check(paced && outcome !== "answered", `the cancelled master_audio: ${outcome}`);
  const next = await client.callTool({ name: "master_targets", arguments: {} });
  check(!next.isError && next.structuredContent.targets.length > 0, "master_targets after a cancel");
  const request = wire.sent.find((m) => m.method === "tools/call" && m.params?.arguments?.targets?.[0] === "club");
  const cancel = wire.sent.find((m) => m.method === "notifications/cancelled");
  check(request !== undefined && cancel?.params?.requestId === request.id, `the cancel sent: ${JSON.stringify(cancel)}`);
  await new Promise((resolve) => setTimeout(resolve, 500));
  check(!wire.received.some((m) => m.id === request.id), "the cancelled master_audio was answered");
  deepStrictEqual(filesIn(folder), before, "files after a cancelled master_audio");
}

async function checkRefusedNames(client) {
  const cases = [
    ["master_targets", { x: 1 }, "unknown argument x: master_targets takes none"],
    ["match_reference", { path: "/a.wav", reference: "/b.wav", targets: ["spotify"] },
     "unknown argument targets: match_reference takes path, files, reference, out_dir, format, bits, force"],
  ];
  for (const [name, args, text] of cases) {
    const answer = await client.callTool({ name, arguments: args });
    check(answer.isError === true && answer.content[0].text === text, `${name} ${JSON.stringify(args)}: ${answer.content[0].text}`);
  }
}

async function checkReference(client, folder, wav) {
  const loud = join(folder, "loud reference.wav");
  writeFloatWav(loud, 48000, reference(20, 0.4));
  const answer = await client.callTool({ name: "match_reference", arguments: { path: wav, reference: loud, out_dir: join(folder, "matched") } },
                                       undefined, { timeout: 600000 });
  check(!answer.isError, `match_reference failed: ${answer.content[0].text}`);
  const matched = answer.structuredContent;
  checkValid(matchOutput, matched, "match_reference's answer");
  const peak = matched.reference.true_peak_dbtp;
  check(peak > 0 && matched.ceiling_dbtp === 0 && matched.ceiling_capped === true, `the capped ceiling: ${JSON.stringify(matched)}`);
  check(matched.ceiling === `0.0 dBTP: the reference peaks at +${peak.toFixed(1)} dBTP, over 0.0`, `the ceiling's words: ${matched.ceiling}`);
  check(matched.masters.length === 1 && matched.masters[0].file === join(folder, "matched", "song (Own).wav"), `the matched master: ${JSON.stringify(matched.masters)}`);
  for (const master of matched.masters) {
    check(master.difference !== null && typeof master.difference.words === "string", `${master.file}'s difference`);
    const track = await measured(client, master.file);
    check(Math.abs(track.integrated_lufs - matched.reference.integrated_lufs) <= 0.1,
          `the matched master measures ${track.integrated_lufs}, the reference ${matched.reference.integrated_lufs}`);
  }
  console.log(`match_reference: ${matched.ceiling}; ${matched.masters[0].difference.words}`);
}

const folder = mkdtempSync(join(tmpdir(), "brimvale-mastering-"));
const client = new Client({ name: "brimvale-mastering-check", version: "1.0.0" });
let failed = false;
try {
  const wav = join(folder, "song.wav");
  write24BitWav(wav, 48000, song(15));
  const transport = new StdioClientTransport({ command: program, args: ["mcp"], stderr: "inherit" });
  await client.connect(transport);
  const wire = watchWire(transport);
  const { tools } = await client.listTools();
  checkListing(tools);
  await checkRefusedNames(client);
  await checkMaster(client, folder, wav);
  await checkSineEnd(client, folder);
  await checkCancel(client, wire, folder, wav);
  await checkReference(client, folder, wav);
  console.log("brimvale-cli mcp mastered for the MCP SDK client as expected");
} catch (error) {
  console.error(`MCP SDK mastering check failed: ${error.message}`);
  failed = true;
} finally {
  await client.close().catch(() => {});
  rmSync(folder, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
