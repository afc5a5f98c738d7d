// Drives "brimvale-cli mcp" with the official MCP TypeScript SDK, as an AI client would:
// initializes, lists the tools, and calls each of them. Then speaks the bare line protocol for
// what the SDK never sends: a batch whose call is cancelled while it runs, and the end of input
// with long calls still queued. Exits non-zero on the first mismatch.
// Usage: node check-server.mjs <path of brimvale-cli>
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";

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
  const header = Buffer.alloc(44);
  header.write("RIFF", 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write("WAVEfmt ", 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(2, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 4, 28);
  header.writeUInt16LE(4, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36);
  header.writeUInt32LE(data.length, 40);
  writeFileSync(path, Buffer.concat([header, data]));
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
  for (const name of ["measure_loudness", "streaming_targets", "loudness_curve", "loudness_picture"])
    check(names.includes(name), `tools/list lacks ${name}: ${names.join(", ")}`);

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

  console.log("brimvale-cli mcp answered the MCP SDK client as expected");

  const long = join(folder, "silent-half-hour.flac");
  writeSilentFlac(long, 30);
  await checkLineProtocol(long);
} catch (error) {
  console.error(`MCP SDK check failed: ${error.message}`);
  failed = true;
} finally {
  await client.close().catch(() => {});
  rmSync(folder, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
