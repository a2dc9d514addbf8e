// The browser page against a real quillaby-server (online.sh starts both): a new player types a name
// on the sign-in page (a tap brings up the text field a phone's keyboard types into), plays one run
// with a finger sweeping side to side, and the server ranks it once its recording replays to its
// score; the page's leaderboard then fetches and shows that rank. Screenshots go to OUTDIR.
//
//   node online-test.mjs PAGE_URL SERVER_URL OUTDIR
import { chromium } from "playwright-core";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const [pageUrl, serverUrl, outDir] = process.argv.slice(2);
if (!pageUrl || !serverUrl || !outDir) {
  console.error("usage: node online-test.mjs PAGE_URL SERVER_URL OUTDIR");
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });
const vw = 390, vh = 844;
const name = "Webby Quill";

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const n of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${n}`]).toString().trim();
    } catch {}
  }
  throw new Error("no chromium on PATH (set CHROMIUM to its path)");
}

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
}

const lines = [];
const states = () => lines.filter((l) => l.startsWith('{"page":')).map((l) => JSON.parse(l));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function waitFor(pred, what, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const hit = states().find(pred);
    if (hit) return hit;
    await sleep(100);
  }
  throw new Error(`timed out after ${seconds} s waiting for ${what}; last lines:\n${lines.slice(-15).join("\n")}`);
}
async function touch(cdp, type, x, y) {
  await cdp.send("Input.dispatchTouchEvent", {
    type,
    touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }],
  });
}
async function tap(cdp, x, y) {
  await touch(cdp, "touchStart", x, y);
  await sleep(80);
  await touch(cdp, "touchEnd", x, y);
}
function buttonNow(n) {
  const all = states().filter((s) => s.page === "buttons");
  const last = all[all.length - 1];
  const b = last && last.buttons.find((b) => b.name === n);
  return b ? { x: (b.x * vw) / last.width, y: (b.y * vh) / last.height } : null;
}
async function tapButton(cdp, n, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const at = buttonNow(n);
    if (at) {
      await tap(cdp, at.x, at.y);
      return true;
    }
    await sleep(100);
  }
  return false;
}
// The server's own answer, asked from here (not through the page).
async function board() {
  const r = await fetch(`${serverUrl}/v1/boards/all/top?limit=10`);
  return r.ok ? (await r.json()).entries || [] : [];
}

const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "quillaby-chromium-"));
let context;
try {
  context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: findChromium(),
    headless: true,
    chromiumSandbox: process.getuid?.() !== 0,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--enable-unsafe-swiftshader"],
    viewport: { width: vw, height: vh },
    deviceScaleFactor: 2,
    hasTouch: true,
    isMobile: true,
  });
  const page = context.pages()[0] || (await context.newPage());
  page.on("console", (m) => lines.push(m.text()));
  page.on("pageerror", (e) => lines.push("pageerror: " + e.message));
  // What the page's leaderboard received from the server.
  const boardAnswers = [];
  page.on("response", async (r) => {
    if (!r.url().startsWith(serverUrl + "/v1/boards/")) return;
    try {
      boardAnswers.push({ url: r.url(), status: r.status(), body: await r.json() });
    } catch {}
  });
  const cdp = await context.newCDPSession(page);
  let playersMade = 0;
  page.on("request", (r) => {
    if (r.method() === "POST" && r.url() === `${serverUrl}/v1/players`) playersMade++;
  });

  await page.goto(`${pageUrl}?server=${encodeURIComponent(serverUrl)}`);
  await waitFor((s) => s.page === "ready", "the game to start", 60);

  // The sign-in page: a tap on it focuses the text field (a phone's keyboard comes up for it).
  let asked = false;
  for (let i = 0; i < 100 && !asked; i++) {
    asked = !!buttonNow("SignInButton");
    if (!asked) await sleep(100);
  }
  check(asked, "a new player is asked to sign in");
  await tap(cdp, vw / 2, vh * 0.3);
  await sleep(200);
  const focused = await page.evaluate(() => document.activeElement && document.activeElement.id);
  check(focused === "qb-text-entry", `a tap on the sign-in page focuses the name's text field (${focused})`);
  // The field starts with the suggested name; the keyboard clears it and types another.
  const suggested = await page.evaluate(() => document.getElementById("qb-text-entry").value);
  for (let i = 0; i < [...suggested].length; i++) await page.keyboard.press("Backspace");
  await page.keyboard.type(name, { delay: 30 });
  await sleep(300);
  await page.keyboard.press("Enter");
  await sleep(800);
  check(!buttonNow("SignInButton"), "Return on the keyboard signs in (the sign-in page is gone)");

  // One run, steered by a sweeping finger until it ends.
  if (!(await tapButton(cdp, "PlayButton", 10))) throw new Error("no PLAY on the menu");
  await waitFor((s) => s.page === "run", "a run to start", 15);
  const areaW = Math.min(vw, (vh * 9) / 16);
  let x = vw / 2, step = 0;
  const y = vh * 0.8;
  await touch(cdp, "touchStart", x, y);
  const end = Date.now() + 60000;
  while (Date.now() < end && !states().some((s) => s.page === "over")) {
    step++;
    x = vw / 2 + Math.sin(step / 9) * areaW * 0.42;
    await touch(cdp, "touchMove", x, y);
    await page.waitForTimeout(16);
  }
  await touch(cdp, "touchEnd", x, y);
  const over = await waitFor((s) => s.page === "over", "the run to end", 10);
  check(over.score > 0, `the run ended with score ${over.score}`);

  // The server ranks it only once it replays to that score.
  let mine = null;
  for (let i = 0; i < 200 && !mine; i++) {
    mine = (await board()).find((e) => e.name === name) || null;
    if (!mine) await sleep(100);
  }
  check(!!mine && mine.score === over.score && mine.rank === 1,
    `the server ranked the run, verified by its replay (${mine ? `rank ${mine.rank}, score ${mine.score}` : "not on the board"})`);

  // The page's leaderboard: from the menu (the run's end page has its own way home).
  // Past the run's end: the offer to continue and the rating question are declined, then home.
  let opened = false;
  for (const stop = Date.now() + 20000; Date.now() < stop && !opened;) {
    await page.waitForTimeout(700);
    if (buttonNow("LeaderboardButton")) {
      opened = await tapButton(cdp, "LeaderboardButton", 1);
      break;
    }
    const next = ["NoThanksButton", "RateNoButton", "CloseButton", "HomeButton"].find((n) => buttonNow(n));
    if (next) await tapButton(cdp, next, 1);
  }
  check(opened, "the menu offers the leaderboard");
  let shown = null;
  for (let i = 0; i < 100 && !shown; i++) {
    for (const a of boardAnswers)
      if (a.status === 200 && Array.isArray(a.body.entries))
        shown = shown || a.body.entries.find((e) => e.name === name && e.score === over.score) || null;
    if (!shown) await sleep(100);
  }
  check(!!shown && shown.rank === 1, `the page's leaderboard received the player's rank (${shown ? shown.rank : "none"})`);
  await page.waitForTimeout(1000); // drawn in the next frames
  await page.screenshot({ path: path.join(outDir, "leaderboard.png") });
  console.log(`     screenshot -> ${path.join(outDir, "leaderboard.png")}`);

  // The next visit signs in silently with the kept id and token: no sign-in page, no new player.
  lines.length = 0;
  await page.goto(`${pageUrl}?server=${encodeURIComponent(serverUrl)}`);
  await waitFor((s) => s.page === "ready", "the game to start again", 60);
  await page.waitForTimeout(2500);
  check(!!buttonNow("PlayButton") && !buttonNow("SignInButton") && playersMade === 1,
    `the next visit signs in silently (${playersMade} player made, sign-in page ${buttonNow("SignInButton") ? "shown" : "not shown"})`);

  // A server named badly is refused with one line, and the page plays on its config's choice.
  lines.length = 0;
  await page.goto(`${pageUrl}?server=${encodeURIComponent("ftp://127.0.0.1:21")}`);
  await waitFor((s) => s.page === "ready", "the game to start with a bad server named", 60);
  check(lines.some((l) => l.includes("page address: key 'server': expected")),
    "a bad ?server= is one clear line");

  // A server that does not answer (nothing listens on the discard port): signed in on the page
  // alone, and the board says it is offline.
  lines.length = 0;
  await page.goto(`${pageUrl}?server=${encodeURIComponent("http://127.0.0.1:9")}`);
  await waitFor((s) => s.page === "ready", "the game to start with its server down", 60);
  // A desktop browser's keyboard types at once, before any tap.
  for (let i = 0; i < 100 && !buttonNow("SignInButton"); i++) await sleep(100);
  const untapped = await page.evaluate(() => document.activeElement && document.activeElement.id);
  check(untapped === "qb-text-entry", `the sign-in page takes the keyboard before any tap (${untapped})`);
  await page.keyboard.type("Solo", { delay: 30 });
  await page.keyboard.press("Enter");
  await page.waitForTimeout(800);
  let offline = false;
  for (const stop = Date.now() + 15000; Date.now() < stop && !offline;) {
    if (buttonNow("LeaderboardButton")) await tapButton(cdp, "LeaderboardButton", 1);
    await page.waitForTimeout(700);
    offline = lines.some((l) => l.includes("the server does not answer; the board is offline")) &&
      !!buttonNow("SignOutButton") && !buttonNow("SignInButton");
  }
  check(offline, "with the server down the page stays signed in and its board says offline");
  await page.screenshot({ path: path.join(outDir, "leaderboard-offline.png") });
  const errors = lines.filter((l) => /pageerror|Aborted|exception/i.test(l));
  check(errors.length === 0, `no page errors${errors.length ? ": " + errors.join(" | ") : ""}`);
} catch (e) {
  console.log(`FAIL ${e.message}`);
  failures++;
} finally {
  fs.writeFileSync(path.join(outDir, "console.log"), lines.join("\n") + "\n");
  if (context) await context.close();
  fs.rmSync(userDataDir, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
