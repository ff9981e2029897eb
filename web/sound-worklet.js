// The emulated OPL2's samples as the page hands them over, played in order at the chip's
// own rate (the audio context runs at 49716 Hz); silence whenever none are queued.
class ChipSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;
    this.port.onmessage = (event) => {
      if (event.data === "clear") {
        this.queue = [];
        this.offset = 0;
      } else {
        this.queue.push(event.data);
      }
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.queue.length > 0) {
      const chunk = this.queue[0];
      const count = Math.min(out.length - i, chunk.length - this.offset);
      for (let k = 0; k < count; ++k) out[i + k] = chunk[this.offset + k] / 32768;
      i += count;
      this.offset += count;
      if (this.offset === chunk.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    out.fill(0, i);
    return true;
  }
}

registerProcessor("chip-sound", ChipSound);
