// A run played in the browser build verifies on the desktop build: the page in headless Chromium
// signs in, plays one run (a finger sweeping side to side until the run ends), hands over its
// session's recording, and the native quillaby-server replays it (--verify) to the same score.
//
//   node verify-run.mjs URL OUTDIR SERVER_PROGRAM
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { check, failed, launch, sleep, Tab } from "./lib.mjs";

const [url, outDir, serverProgram] = process.argv.slice(2);
if (!url || !outDir || !serverProgram) {
  console.error("usage: node verify-run.mjs URL OUTDIR SERVER_PROGRAM");
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });

let browser;
try {
  browser = await launch({ dpr: 2 });
  const tab = await Tab.open(browser, browser.context.pages()[0]);
  await tab.page.goto(url);
  await tab.waitFor((s) => s.page === "ready", "the game to start", 60);
  await tab.toMenu();
  await tab.playRun(120);
  // The run's end is recorded at the end of its frame: wait for its result line.
  let recording = "";
  for (let i = 0; i < 50 && !/\nresult 1 /.test(recording); i++) {
    await sleep(100);
    recording = await tab.sessionRecording();
  }
  const file = path.join(outDir, "browser-run.rec");
  fs.writeFileSync(file, recording);
  const played = /\nresult 1 (\d+) /.exec(recording);
  if (!played) throw new Error(`the page's recording has no finished run (${recording.length} bytes) -> ${file}`);
  let verdict;
  try {
    verdict = execFileSync(serverProgram, ["--verify", file]).toString().trim();
  } catch (e) {
    verdict = (e.stdout || "").toString().trim() || String(e);
  }
  check(verdict.startsWith(`verified: score ${played[1]},`),
    `a run played in the browser (score ${played[1]}) replays natively: ${verdict}`);
} catch (e) {
  check(false, e.message);
} finally {
  if (browser) await browser.close();
}
process.exit(failed() ? 1 : 0);
