// Drives "brimvale-cli mcp" with the official MCP TypeScript SDK, as an AI client would:
// initializes, lists the tools, and calls each of them. Exits non-zero on the first mismatch.
// Usage: node check-server.mjs <path of brimvale-cli>
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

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
} catch (error) {
  console.error(`MCP SDK check failed: ${error.message}`);
  failed = true;
} finally {
  await client.close().catch(() => {});
  rmSync(folder, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
