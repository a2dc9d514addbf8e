// The browser page against a real quillaby-server (online.sh starts both): a new player types a name
// on the sign-in page, plays one run with a finger sweeping side to side, and the server ranks it once
// its recording replays to its score; the page's leaderboard then fetches and shows that rank. The name's
// text field has the keys at once (a desktop browser types into it); a phone raises its keyboard only
// for a tap, so a tap on the name focuses the field and a tap on the page's buttons does not. Screenshots,
// the page's console and the run's recording go to OUTDIR.
//
//   node online-test.mjs PAGE_URL SERVER_URL OUTDIR
import fs from "node:fs";
import path from "node:path";
import { check, failed, launch, sleep, Tab } from "./lib.mjs";

const [pageUrl, serverUrl, outDir] = process.argv.slice(2);
if (!pageUrl || !serverUrl || !outDir) {
  console.error("usage: node online-test.mjs PAGE_URL SERVER_URL OUTDIR");
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });
const name = "Webby Quill";
const field = "qb-text-entry";

// The server's own answer, asked from here (not through the page).
async function board() {
  const r = await fetch(`${serverUrl}/v1/boards/all/top?limit=10`);
  return r.ok ? (await r.json()).entries || [] : [];
}
async function until(seconds, get) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(100)) {
    const got = await get();
    if (got) return got;
  }
  return null;
}
const focused = (page) => page.evaluate(() => {
  const a = document.activeElement;
  return a ? a.id || a.tagName.toLowerCase() : "none";
});
let browser, tab;
try {
  browser = await launch({ dpr: 2 });
  tab = await Tab.open(browser, browser.context.pages()[0]);
  const page = tab.page;
  // What the page's leaderboard received from the server.
  const boardAnswers = [];
  page.on("response", async (r) => {
    if (!r.url().startsWith(serverUrl + "/v1/boards/")) return;
    try {
      boardAnswers.push({ url: r.url(), status: r.status(), body: await r.json() });
    } catch {}
  });
  let playersMade = 0;
  page.on("request", (r) => {
    if (r.method() === "POST" && r.url() === `${serverUrl}/v1/players`) playersMade++;
  });
  const open = async (server, what) => {
    tab.lines.length = 0;
    await page.goto(`${pageUrl}?server=${encodeURIComponent(server)}`);
    await tab.waitFor((s) => s.page === "ready", what, 60);
  };

  await open(serverUrl, "the game to start");
  check(!!(await until(10, () => tab.buttonNow("SignInButton"))), "a new player is asked to sign in");
  await sleep(300);
  check((await focused(page)) === field, "the name's text field has the keys at once (a desktop browser types into it)");
  // A phone's browser focuses a field only for a tap: with the field left unfocused, a tap on the
  // name's arrow keeps the keyboard down, and a tap on the name brings it up.
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  const previous = tab.buttonNow("PreviousNameButton"), next = tab.buttonNow("NextNameButton");
  await tab.tap(next.x, next.y);
  await sleep(300);
  check((await focused(page)) !== field, `a tap on the name's arrow leaves the keyboard down (${await focused(page)})`);
  await tab.tap((previous.x + next.x) / 2, (previous.y + next.y) / 2);
  await sleep(300);
  check((await focused(page)) === field, `a tap on the name focuses its text field, for the phone's keyboard (${await focused(page)})`);
  await page.screenshot({ path: path.join(outDir, "sign-in.png") });
  // The field holds the suggested name; the keyboard clears it and types another.
  const suggested = await page.evaluate((id) => document.getElementById(id).value, field);
  for (let i = 0; i < [...suggested].length; i++) await page.keyboard.press("Backspace");
  await page.keyboard.type(name, { delay: 30 });
  await sleep(300);
  await page.keyboard.press("Enter");
  await sleep(800);
  check(!tab.buttonNow("SignInButton"), "Return on the keyboard signs in (the sign-in page is gone)");

  const over = await tab.playRun(60);
  check(over.score > 0, `the run ended with score ${over.score}`);
  // The run's end is recorded at the end of its frame: kept for a look at a refused one.
  const rec = await until(5, async () => {
    const text = await tab.sessionRecording();
    return /\nresult 1 /.test(text) ? text : null;
  });
  if (rec) fs.writeFileSync(path.join(outDir, "online-run.rec"), rec);

  // The server ranks it only once it replays to that score.
  const mine = await until(20, async () => (await board()).find((e) => e.name === name));
  check(!!mine && mine.score === over.score && mine.rank === 1,
    `the server ranked the run, verified by its replay (${mine ? `rank ${mine.rank}, score ${mine.score}` : "not on the board"})`);

  // The page's leaderboard, from the menu: past the run's end, the offer to continue and the rating
  // question are declined, then home.
  let opened = false;
  for (const stop = Date.now() + 20000; Date.now() < stop && !opened;) {
    await sleep(700);
    if (tab.buttonNow("LeaderboardButton")) {
      opened = !!(await tab.tapButton("LeaderboardButton", 1));
      break;
    }
    const nextButton = ["NoThanksButton", "RateNoButton", "CloseButton", "HomeButton"].find((n) => tab.buttonNow(n));
    if (nextButton) await tab.tapButton(nextButton, 1);
  }
  check(opened, "the menu offers the leaderboard");
  const shown = await until(10, () => {
    for (const a of boardAnswers)
      if (a.status === 200 && Array.isArray(a.body.entries)) {
        const e = a.body.entries.find((e) => e.name === name && e.score === over.score);
        if (e) return e;
      }
    return null;
  });
  check(!!shown && shown.rank === 1, `the page's leaderboard received the player's rank (${shown ? shown.rank : "none"})`);
  await sleep(1000); // drawn in the next frames
  await page.screenshot({ path: path.join(outDir, "leaderboard.png") });
  console.log(`     screenshot -> ${path.join(outDir, "leaderboard.png")}`);

  // The next visit signs in silently with the kept id and token: no sign-in page, no new player.
  await open(serverUrl, "the game to start again");
  await sleep(2500);
  check(!!tab.buttonNow("PlayButton") && !tab.buttonNow("SignInButton") && playersMade === 1,
    `the next visit signs in silently (${playersMade} player made, sign-in page ${tab.buttonNow("SignInButton") ? "shown" : "not shown"})`);

  // A server named badly is refused with one line, and the page plays on its config's choice.
  await open("ftp://127.0.0.1:21", "the game to start with a bad server named");
  check(tab.lines.some((l) => l.includes("page address: key 'server': expected")), "a bad ?server= is one clear line");

  // A server that does not answer (nothing listens on the discard port): signed in on the page
  // alone, and the board says it is offline. The name is typed at once, with no tap.
  await open("http://127.0.0.1:9", "the game to start with its server down");
  await until(10, () => tab.buttonNow("SignInButton"));
  await sleep(300);
  check((await focused(page)) === field, `the sign-in page takes the keyboard before any tap (${await focused(page)})`);
  await page.keyboard.type("Solo", { delay: 30 });
  await page.keyboard.press("Enter");
  await sleep(800);
  let offline = false;
  for (const stop = Date.now() + 15000; Date.now() < stop && !offline;) {
    if (tab.buttonNow("LeaderboardButton")) await tab.tapButton("LeaderboardButton", 1);
    await sleep(700);
    offline = tab.lines.some((l) => l.includes("the server does not answer; the board is offline")) &&
      !!tab.buttonNow("SignOutButton") && !tab.buttonNow("SignInButton");
  }
  check(offline, "with the server down the page stays signed in and its board says offline");
  await page.screenshot({ path: path.join(outDir, "leaderboard-offline.png") });
  const errors = tab.errors();
  check(errors.length === 0, `no page errors${errors.length ? ": " + errors.join(" | ") : ""}`);
} catch (e) {
  check(false, e.message);
} finally {
  if (tab) fs.writeFileSync(path.join(outDir, "console.log"), tab.lines.join("\n") + "\n");
  if (browser) await browser.close();
}
process.exit(failed() ? 1 : 0);
