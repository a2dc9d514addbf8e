// A run played in the browser build verifies on the desktop build: the page in headless Chromium
// signs in, plays one run (a finger sweeping side to side until the run ends), hands over its
// session's recording and the run's own (the one the page sends the leaderboard), and the native
// quillaby-server replays each (--verify) to the same score.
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
  // A run started once the ad network has its first video is sent with a recording of its own.
  await tab.waitForLine((l) => l.includes("Reward video Ad Load success."), "the first video", 20).catch(() => {});
  await sleep(300);
  await tab.playRun(120);
  // The run's end is recorded at the end of its frame: wait for its result line.
  let recording = "";
  for (let i = 0; i < 50 && !/\nresult 1 /.test(recording); i++) {
    await sleep(100);
    recording = await tab.sessionRecording();
  }
  const played = /\nresult 1 (\d+) /.exec(recording);
  const own = await tab.runRecording();
  for (const [what, name, rec] of [["the session's recording", "browser-run.rec", recording],
                                   ["the run's own recording", "browser-run-own.rec", own]]) {
    const file = path.join(outDir, name);
    fs.writeFileSync(file, rec);
    if (!played || !/\nresult 1 /.test(rec)) {
      check(false, `${what} has no finished run (${rec.length} bytes) -> ${file}`);
      continue;
    }
    let verdict;
    try {
      verdict = execFileSync(serverProgram, ["--verify", file]).toString().trim();
    } catch (e) {
      verdict = (e.stdout || "").toString().trim() || String(e);
    }
    check(verdict.startsWith(`verified: score ${played[1]},`),
      `a run played in the browser (score ${played[1]}), ${what} (${rec.split("\n")[0]}), replays natively: ${verdict}`);
  }
} catch (e) {
  check(false, e.message);
} finally {
  if (browser) await browser.close();
}
process.exit(failed() ? 1 : 0);
