// The emulated OPL2's samples as the page hands them over, played in order at the chip's
// own rate (the audio context runs at 49716 Hz); silence whenever none are queued.
// The page sends them a tenth of a second ahead of their moment; more than this queued
// (the context was slow to start, the browser stalled) is dropped from the oldest on, so
// that the sound never stays behind the picture.
const mostQueued = Math.round(49716 * 0.2);

class ChipSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;
    this.queued = 0;
    this.port.onmessage = (event) => {
      if (event.data === "clear") {
        this.queue = [];
        this.offset = 0;
        this.queued = 0;
        return;
      }
      if (event.data.drop !== undefined) {
        this.drop(event.data.drop);
        return;
      }
      this.queue.push(event.data);
      this.queued += event.data.length;
      while (this.queued - (this.queue[0].length - this.offset) > mostQueued) {
        this.queued -= this.queue[0].length - this.offset;
        this.queue.shift();
        this.offset = 0;
      }
    };
  }

  // The oldest count samples queued, never played (a step's).
  drop(count) {
    while (count > 0 && this.queue.length > 0) {
      const taken = Math.min(count, this.queue[0].length - this.offset);
      this.offset += taken;
      this.queued -= taken;
      count -= taken;
      if (this.offset === this.queue[0].length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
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
      this.queued -= count;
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
