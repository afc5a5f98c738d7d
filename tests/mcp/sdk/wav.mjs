// The 44-byte header of a stereo WAV file: PCM (format 1) of 16 or 24 bits, or 32-bit float
// (format 3), for `dataLength` bytes of samples at `rate`.
export function wavHeader(dataLength, rate, bits, format = 1) {
  const frameBytes = 2 * (bits / 8);
  const header = Buffer.alloc(44);
  header.write("RIFF", 0);
  header.writeUInt32LE(36 + dataLength, 4);
  header.write("WAVEfmt ", 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(format, 20);
  header.writeUInt16LE(2, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * frameBytes, 28);
  header.writeUInt16LE(frameBytes, 32);
  header.writeUInt16LE(bits, 34);
  header.write("data", 36);
  header.writeUInt32LE(dataLength, 40);
  return header;
}
