// The page around the browser build of the emulated PC (pc.js, pc.wasm): the choice of
// program, the runs, the page's clock, the canvas, the sound worklet and the controls.
//
// Each run is a fresh instance of the machine's module. The machine calls back into
// page.nextFrame() at its refreshes to wait for the next animation frame; the page's
// clock (virtual seconds) follows the wall clock from frame to frame while the run plays
// and the tab is visible, and holds still otherwise, so a run goes on where it was.
"use strict";

(() => {
  const programs = ["intro", "flag", "trails"];
  const frameWidth = 320;
  const frameHeight = 200;
  const chipRateHz = 49716;
  // A longer gap between two frames (a hidden tab, a stalled browser) is not caught up.
  const resyncAfterSeconds = 0.25;

  const root = document.documentElement;
  const stage = document.getElementById("stage");
  const screen = document.getElementById("screen");
  const programChoice = document.getElementById("program");
  const startButton = document.getElementById("start");
  const pauseButton = document.getElementById("pause");
  const stepButton = document.getElementById("step");
  const stopButton = document.getElementById("stop");
  const saveButton = document.getElementById("save");
  const fullscreenButton = document.getElementById("fullscreen");
  const status = document.getElementById("status");

  // The picture shown, at its own 320 × 200, and the screen's context.
  const source = document.createElement("canvas");
  source.width = frameWidth;
  source.height = frameHeight;
  const sourceContext = source.getContext("2d");
  const picture = sourceContext.createImageData(frameWidth, frameHeight);
  const screenContext = screen.getContext("2d", { alpha: false });

  // ---- the link to a moment: ?program=NAME&at=N&press=N:CODE… ---------------------

  // In the host's forms: a refresh number from 1 in decimal (as --png N and --press N
  // take it) and a scan code in hexadecimal after 0x (as --press takes it). Every value
  // the page cannot take is said, all of them.
  const query = new URLSearchParams(location.search);
  const linkProblems = [];
  const largestRefresh = 2 ** 31 - 1;  // what the machine's entry points take
  function refreshNumber(text) {
    return /^[0-9]+$/.test(text) && Number(text) >= 1 && Number(text) <= largestRefresh ? Number(text) : 0;
  }
  function scanCode(text) {
    return /^0[xX][0-9a-fA-F]+$/.test(text) && Number(text) <= 0xff ? Number(text) : null;
  }
  let program = "intro";
  for (const name of query.getAll("program")) {
    if (programs.includes(name)) program = name;
    else linkProblems.push(`program=${name} is not one of ${programs.join(", ")}; left out.`);
  }
  let linkedRefresh = 0;
  for (const at of query.getAll("at")) {
    if (refreshNumber(at)) linkedRefresh = refreshNumber(at);
    else linkProblems.push(`at=${at} is not a refresh number from 1 to ${largestRefresh}; left out.`);
  }
  const presses = [];
  for (const press of query.getAll("press")) {
    const [refresh, code] = [press.slice(0, press.indexOf(":")), press.slice(press.indexOf(":") + 1)];
    if (press.includes(":") && refreshNumber(refresh) && scanCode(code) !== null)
      presses.push([refreshNumber(refresh), scanCode(code)]);
    else linkProblems.push(`press=${press} is not N:CODE, a refresh from 1 and a hex scan code (600:0x01); left out.`);
  }
  // For tests: every sample the chip makes in the run is kept (pcPage.recordedSound()).
  const recordSound = query.has("record-sound");

  // ---- state ------------------------------------------------------------------------

  const compiled = WebAssembly.compileStreaming(fetch("pc.wasm"));
  let run = null;     // the current run
  let sound = null;   // { context, node } once the first click has opened it; false: none
  let clickedAt = 0;  // performance.now() of the click that started the run
  let firstPictureSeconds = null;

  function say(text) { status.textContent = text; }
  say(linkProblems.join(" "));

  function setState(state) {
    root.dataset.state = state;
    root.dataset.program = program;
    const running = state === "playing" || state === "paused";
    startButton.disabled = state === "loading";
    startButton.textContent = running ? "Restart" : "Start";
    pauseButton.disabled = !running;
    pauseButton.textContent = state === "paused" ? "Play" : "Pause";
    stepButton.disabled = state !== "paused";
    stopButton.disabled = !running;
    saveButton.disabled = root.dataset.picture === "none";
  }

  // ---- the sound ------------------------------------------------------------------

  // The audio context runs at the chip's own rate, so the worklet plays the machine's
  // samples as they are and the browser converts to the device's rate. Opened on the
  // first click, as browsers start sound only after a gesture, and held suspended until
  // the chip makes its first sound (flag and trails never write to it), since a running
  // context costs the browser's audio thread its work even for silence.
  function openSound() {
    if (sound !== null) return;
    let context;
    try {
      context = new AudioContext({ sampleRate: chipRateHz, latencyHint: "interactive" });
    } catch (error) {
      sound = false;
      say(`No sound (${error.message}); the run goes on silent.`);
      return;
    }
    sound = { context, node: null };
    context.suspend().catch(() => {});
    context.audioWorklet.addModule("sound-worklet.js").then(() => {
      sound.node = new AudioWorkletNode(context, "chip-sound", { numberOfInputs: 0, outputChannelCount: [1] });
      sound.node.connect(context.destination);
    }).catch((error) => {
      sound = false;
      say(`No sound (${error.message}); the run goes on silent.`);
    });
  }

  // Resumes the context for a playing run that has made sound.
  function resumeSound(thisRun) {
    if (!sound || !thisRun.heard || thisRun.paused) return;
    const { context } = sound;
    const silent = () => say("The browser gives no sound; the run goes on silent.");
    context.resume().then(() => { if (context.state !== "running") silent(); }).catch(silent);
  }

  function playQueuedSound(thisRun) {
    if (thisRun.queued.length === 0) return;
    if (!thisRun.heard && thisRun.queued.some((samples) => samples.some((sample) => sample !== 0))) {
      thisRun.heard = true;
      resumeSound(thisRun);
    }
    if (thisRun.heard && sound && sound.node) {
      for (const samples of thisRun.queued) sound.node.port.postMessage(samples, [samples.buffer]);
    }
    thisRun.queued = [];
  }

  function silence() {
    if (sound && sound.node) sound.node.port.postMessage("clear");
  }

  // The sound of the time a step passes over is never played: the oldest samples are
  // dropped, from the worklet once the run has sent it any, else from those waiting.
  function dropSound(thisRun, count) {
    if (thisRun.heard && sound && sound.node) {
      sound.node.port.postMessage({ drop: count });
      return;
    }
    while (count > 0 && thisRun.queued.length > 0) {
      const first = thisRun.queued[0];
      if (first.length > count) {
        thisRun.queued[0] = first.subarray(count);
        return;
      }
      count -= first.length;
      thisRun.queued.shift();
    }
  }

  // ---- the runs ---------------------------------------------------------------------

  function newRun(pauseAt) {
    return {
      linkedRefresh: pauseAt,  // the moment the run is paused at first; 0: none
      instance: null,
      clock: 0,          // virtual seconds reached at the last frame
      lastFrame: null,   // its wall time, seconds; null: the next frame starts the count
      paused: false,
      waiting: null,     // the machine's wait for the next frame
      frameRequest: 0,
      queued: [],        // samples made since the last frame, to be played
      heard: false,      // whether the chip has made any sound yet
      recorded: [],
    };
  }

  // The machine's calls into the page for one run; those of a stopped run do nothing.
  function pageFor(thisRun) {
    return {
      nextFrame: () => new Promise((resolve) => {
        thisRun.waiting = resolve;
        requestFrame(thisRun);
      }),
      // A message to itself rather than a timer, which browsers hold back by 4 ms.
      yield: () => new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => { if (run === thisRun) resolve(); };
        channel.port2.postMessage(null);
      }),
      // The picture of a refresh, or at the end the screen as the program left it (after
      // the last refresh, whose number comes with it).
      show: (refresh, atEnd, rgba) => {
        if (run !== thisRun) return;
        picture.data.set(rgba);
        sourceContext.putImageData(picture, 0, 0);
        drawScreen();
        root.dataset.refresh = String(refresh);
        root.dataset.picture = atEnd ? "end" : String(refresh);
        saveButton.disabled = false;
        if (firstPictureSeconds === null && clickedAt) firstPictureSeconds = (performance.now() - clickedAt) / 1000;
      },
      sound: (samples, audible) => {
        if (run !== thisRun) return;
        if (recordSound) thisRun.recorded.push(samples.slice());
        if (audible) thisRun.queued.push(samples.slice());
      },
      // The machine's front end pauses (with the clock where it stands) and plays on:
      // for the page's Pause and Play, its keys, and a link to a moment.
      setPaused: (paused, seconds) => {
        if (run !== thisRun) return;
        if (!paused) {
          play(thisRun);
          return;
        }
        thisRun.clock = seconds;
        pause(thisRun);
      },
      // A step while paused: the clock moves on, and the machine with it as far as its
      // lead from there, the clock still standing.
      stepTo: (seconds, droppedSamples) => {
        if (run !== thisRun) return;
        thisRun.clock = seconds;
        dropSound(thisRun, droppedSamples);
        const resume = thisRun.waiting;
        thisRun.waiting = null;
        if (resume) resume(thisRun.clock);
      },
      savePicture: () => { if (run === thisRun) savePicture(); },
      toggleFullscreen: () => { if (run === thisRun) toggleFullscreen(); },
      ended: () => {
        if (run !== thisRun) return;
        stopListening(thisRun);
        setState("ended");
        const last = Number(root.dataset.refresh);
        if (thisRun.linkedRefresh <= last) return;
        const end = `${program} ends after refresh ${last}, before at=${thisRun.linkedRefresh}: shown as it ended.`;
        say([...linkProblems, end].join(" "));
      },
    };
  }

  function requestFrame(thisRun) {
    if (run !== thisRun || thisRun.paused || !thisRun.waiting || thisRun.frameRequest) return;
    thisRun.frameRequest = requestAnimationFrame((now) => {
      thisRun.frameRequest = 0;
      if (run !== thisRun || thisRun.paused) return;
      const seconds = now / 1000;
      if (thisRun.lastFrame !== null) {
        const step = seconds - thisRun.lastFrame;
        if (step > 0 && step < resyncAfterSeconds) thisRun.clock += step;
      }
      thisRun.lastFrame = seconds;
      playQueuedSound(thisRun);
      const resume = thisRun.waiting;
      thisRun.waiting = null;
      resume(thisRun.clock);
    });
  }

  async function start(pauseAt) {
    stop();
    const thisRun = newRun(pauseAt);
    run = thisRun;
    setState("loading");
    const module = await compiled;
    const instance = await createMachine({
      page: pageFor(thisRun),
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(module, imports).then((wasm) => receive(wasm));
        return {};
      },
    });
    if (run !== thisRun) return;
    thisRun.instance = instance;
    for (const [refresh, code] of presses) instance._page_press(refresh, code);
    setState(pauseAt ? "loading" : "playing");
    instance._page_run(programs.indexOf(program), pauseAt);
  }

  function stopListening(thisRun) {
    if (thisRun.instance) thisRun.instance._page_stop();
  }

  // The run is dropped where it is: its stack stays unwound and is never resumed.
  function stop() {
    if (!run) return;
    if (run.frameRequest) cancelAnimationFrame(run.frameRequest);
    stopListening(run);
    run = null;
    silence();
    if (sound) sound.context.suspend().catch(() => {});
    setState("ready");
  }

  function pause(thisRun) {
    thisRun.paused = true;
    thisRun.lastFrame = null;
    if (sound) sound.context.suspend().catch(() => {});
    setState("paused");
  }

  function play(thisRun) {
    thisRun.paused = false;
    resumeSound(thisRun);
    setState("playing");
    requestFrame(thisRun);
  }

  // ---- the screen -------------------------------------------------------------------

  // The largest 4:3 area of the stage, in device pixels, as the window lays it out; the
  // canvas holds the picture enlarged by whole numbers, the browser scales the rest.
  function layoutScreen() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.round(stage.clientWidth * ratio);
    const height = Math.round(stage.clientHeight * ratio);
    if (width < 1 || height < 1) return;
    let pictureWidth, pictureHeight;
    if (width * 3 >= height * 4) {
      pictureHeight = height;
      pictureWidth = Math.min(width, Math.floor((height * 8 + 3) / 6));
    } else {
      pictureWidth = width;
      pictureHeight = Math.min(height, Math.floor((width * 6 + 4) / 8));
    }
    screen.width = frameWidth * Math.max(1, Math.floor(pictureWidth / frameWidth));
    screen.height = frameHeight * Math.max(1, Math.floor(pictureHeight / frameHeight));
    screen.style.width = `${pictureWidth / ratio}px`;
    screen.style.height = `${pictureHeight / ratio}px`;
    drawScreen();
  }

  function drawScreen() {
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(source, 0, 0, screen.width, screen.height);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else stage.requestFullscreen().catch((error) => say(`No fullscreen: ${error.message}`));
  }

  function savePicture() {
    const name = `${program}-${root.dataset.picture}.png`;
    source.toBlob((blob) => {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, "image/png");
  }

  // ---- controls ---------------------------------------------------------------------

  programChoice.value = program;
  programChoice.addEventListener("change", () => {
    program = programChoice.value;
    stop();
  });
  startButton.addEventListener("click", () => {
    openSound();
    clickedAt = performance.now();
    firstPictureSeconds = null;
    start(0);
    screen.focus();
  });
  pauseButton.addEventListener("click", () => {
    if (!run || !run.instance) return;
    openSound();
    run.instance._page_pause_or_play();
    screen.focus();
  });
  stepButton.addEventListener("click", () => {
    if (run && run.instance) run.instance._page_step();
    screen.focus();
  });
  stopButton.addEventListener("click", stop);
  saveButton.addEventListener("click", savePicture);
  fullscreenButton.addEventListener("click", toggleFullscreen);
  screen.addEventListener("dblclick", toggleFullscreen);
  document.addEventListener("visibilitychange", () => {
    if (run) run.lastFrame = null;
  });
  new ResizeObserver(layoutScreen).observe(stage);
  layoutScreen();

  // For scripts and tests.
  window.pcPage = {
    recordedSound: () => {
      const chunks = run ? run.recorded : [];
      const all = new Int16Array(chunks.reduce((total, chunk) => total + chunk.length, 0));
      let at = 0;
      for (const chunk of chunks) {
        all.set(chunk, at);
        at += chunk.length;
      }
      return all;
    },
    firstPictureSeconds: () => firstPictureSeconds,
    // "running" while the chip's sound plays; "none" where the browser gives no audio.
    soundState: () => (sound ? sound.context.state : "none"),
  };

  compiled.then(() => {
    if (linkedRefresh) start(linkedRefresh);
    else setState("ready");
  }).catch((error) => {
    say(`The emulated PC could not be loaded (${error.message}); serve this folder over HTTP.`);
  });
})();
