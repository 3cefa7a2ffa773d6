// The page's speech output (the program's web_speech.cpp calls it): each utterance is
// spoken through the Web Speech API, where the browser has it, and written into a live
// region of the page, visually hidden, so that a screen reader the visitor runs reads it
// too. Loaded before tavro-page.js, which hands it to the program as Module.tavroSpeech.
"use strict";
window.tavroSpeech = (function () {
  const synth = window.speechSynthesis && typeof window.SpeechSynthesisUtterance === "function" ? window.speechSynthesis : null;
  // At most this many utterances stay in the region: a queue of a whole panel's rows is
  // still read in full, and the region does not grow without end.
  const kKept = 50;
  const region = document.createElement("div");
  region.id = "tavro-speech";
  region.setAttribute("role", "status");
  region.setAttribute("aria-live", "polite");
  // Hidden from sight, not from screen readers (display: none or visibility: hidden would
  // hide it from them too).
  Object.assign(region.style, {position: "absolute", width: "1px", height: "1px", margin: "-1px", padding: "0",
                               overflow: "hidden", clip: "rect(0 0 0 0)", clipPath: "inset(50%)", whiteSpace: "nowrap",
                               border: "0"});
  document.body.appendChild(region);
  // Utterances being spoken or waiting: some browsers drop one whose object nothing holds
  // before it has been spoken.
  const speaking = new Set();

  function say(text, interrupt) {
    // A new element for each utterance: a screen reader announces an addition even when the
    // text is the same as the last. Interrupting replaces what the region held; queued, the
    // text follows it, so that both are read.
    const line = document.createElement("p");
    line.textContent = text;
    if (interrupt) region.replaceChildren(line);
    else region.appendChild(line);
    while (region.childElementCount > kKept) region.firstElementChild.remove();
    if (!synth) return;
    if (interrupt) {
      synth.cancel();
      speaking.clear();
    }
    const u = new SpeechSynthesisUtterance(text);
    u.lang = document.documentElement.lang || "en";
    const done = () => speaking.delete(u);
    u.onend = done;
    u.onerror = done;
    speaking.add(u);
    try { synth.speak(u); } catch (e) { done(); }
  }

  function stop() {
    if (!synth) return;
    synth.cancel();
    speaking.clear();
  }

  return {say, stop, region, synthesis: synth !== null};
})();
