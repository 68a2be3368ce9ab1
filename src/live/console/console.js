"use strict";
// The console: every value from the server is put on the page as text (never as markup).
let csrf = "";

const $ = (id) => document.getElementById(id);
const SVG = "http://www.w3.org/2000/svg";

function element(tag, text, attributes) {
  const node = document.createElement(tag);
  if (text !== undefined && text !== null) node.textContent = String(text);
  for (const [name, value] of Object.entries(attributes || {})) node.setAttribute(name, value);
  return node;
}

function svgElement(tag, attributes, text) {
  const node = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes || {})) node.setAttribute(name, String(value));
  if (text !== undefined) node.textContent = String(text);
  return node;
}

function row(cells) {
  const tr = document.createElement("tr");
  for (const cell of cells) {
    const td = document.createElement("td");
    if (cell instanceof Node) td.appendChild(cell); else td.textContent = cell === null || cell === undefined ? "" : String(cell);
    tr.appendChild(td);
  }
  return tr;
}

function fill(tableId, rows) {
  const body = $(tableId).querySelector("tbody");
  body.replaceChildren(...rows);
}

async function api(method, path, body) {
  const init = { method, headers: {}, credentials: "same-origin" };
  if (body !== undefined) {
    init.headers["Content-Type"] = "application/json";
    init.body = JSON.stringify(body);
  }
  if (method !== "GET") init.headers["X-CSRF-Token"] = csrf;
  const response = await fetch(path, init);
  let json = {};
  try { json = await response.json(); } catch (e) { json = {}; }
  if (response.status === 401 && path !== "/console/api/sign-in") showSignIn();
  if (!response.ok) throw new Error(json.error || ("HTTP " + response.status));
  return json;
}

// A bar chart of several series over labelled groups, drawn as SVG.
function barChart(containerId, groups, series, title) {
  const width = 900, height = 300, left = 50, bottom = 40, top = 30;
  // Four whole-number steps up to the largest value, so no tick repeats another.
  const largest = Math.max(1, ...groups.flatMap((g) => series.map((s) => g.values[s.key] || 0)));
  const step = Math.ceil(largest / 4);
  const most = step * 4;
  const svg = svgElement("svg", { viewBox: `0 0 ${width} ${height}`, role: "img", "aria-label": title, "data-chart": containerId });
  svg.appendChild(svgElement("text", { x: left, y: 18, "font-size": 14, fill: "#1d1f33" }, title));
  const plotHeight = height - bottom - top;
  for (let i = 0; i <= 4; ++i) {
    const y = top + plotHeight - (plotHeight * i) / 4;
    svg.appendChild(svgElement("line", { x1: left, x2: width - 10, y1: y, y2: y, stroke: "#e2e4f0" }));
    svg.appendChild(svgElement("text", { x: left - 6, y: y + 4, "font-size": 11, "text-anchor": "end", fill: "#555a80" },
                               step * i));
  }
  const groupWidth = (width - left - 10) / Math.max(1, groups.length);
  const barWidth = Math.min(40, (groupWidth * 0.8) / series.length);
  groups.forEach((group, g) => {
    const x0 = left + g * groupWidth + (groupWidth - barWidth * series.length) / 2;
    series.forEach((s, k) => {
      const value = group.values[s.key] || 0;
      const h = (plotHeight * value) / most;
      const bar = svgElement("rect", { x: x0 + k * barWidth, y: top + plotHeight - h, width: barWidth - 2, height: h,
                                       fill: s.color, "data-series": s.key, "data-group": group.label, "data-value": value });
      bar.appendChild(svgElement("title", {}, `${s.name}, ${group.label}: ${value}`));
      svg.appendChild(bar);
    });
    svg.appendChild(svgElement("text", { x: left + g * groupWidth + groupWidth / 2, y: height - bottom + 16, "font-size": 11,
                                         "text-anchor": "middle", fill: "#1d1f33" }, group.label));
  });
  series.forEach((s, k) => {
    svg.appendChild(svgElement("rect", { x: width - 200, y: 8 + k * 14 - 9, width: 10, height: 10, fill: s.color }));
    svg.appendChild(svgElement("text", { x: width - 185, y: 8 + k * 14, "font-size": 11, fill: "#1d1f33" }, s.name));
  });
  $(containerId).replaceChildren(svg);
}

function seconds(value) {
  if (value === null || value === undefined) return "";
  return value < 60 ? `${value.toFixed(1)} s` : `${Math.floor(value / 60)} min ${Math.round(value % 60)} s`;
}

function utc(ms) {
  return new Date(ms).toISOString().replace("T", " ").slice(0, 19);
}

async function loadFigures() {
  const s = await api("GET", "/console/api/summary");
  $("players-7").textContent = s.playersSevenDays;
  $("players-all").textContent = s.playersAllTime;
  $("revives").textContent = s.revives;
  $("events-stored").textContent = s.eventsStored;
  barChart("daily-chart", s.days.map((d) => ({ label: d.day.slice(5), values: d })),
           [{ key: "players", name: "players", color: "#4b3bd6" }, { key: "sessions", name: "sessions", color: "#ffb703" }],
           "Players (by advertising identifier) and sessions, last 7 days (UTC)");
  barChart("funnel-chart", s.funnel.map((l) => ({ label: "level " + l.level, values: l })),
           [{ key: "reached", name: "players reached", color: "#0e6d62" }, { key: "cleared", name: "players cleared", color: "#8c2f45" }],
           "Level funnel");
  fill("funnel-table", s.funnel.map((l) => row([l.level, l.reached, l.cleared, l.completeEvents, seconds(l.medianClearSeconds)])));
  fill("rate-table", Object.entries(s.rateUs).map(([name, count]) => row([name, count])));
  fill("ads-table", Object.entries(s.ads).map(([kind, f]) => row([kind, f.shown, f.clicked])));
}

function remoteInput(key, value) {
  if (key.type === "boolean") {
    const select = element("select");
    for (const [label, v] of [["(default)", ""], ["true", "true"], ["false", "false"]]) select.appendChild(element("option", label, { value: v }));
    select.value = value === undefined ? "" : String(value);
    return select;
  }
  const input = element("input", null, { placeholder: key.default, "data-key": key.key });
  if (key.type !== "text") { input.type = "number"; input.step = key.type === "integer" ? "1" : "any"; }
  if (value !== undefined) input.value = String(value);
  return input;
}

function remoteValue(key, input) {
  const text = input.value.trim();
  if (text === "") return null;
  if (key.type === "boolean") return text === "true";
  if (key.type === "text") return input.value;
  const number = Number(text);
  // A value that is not a number goes as text, and the server says why it refuses it.
  return Number.isFinite(number) ? number : text;
}

async function loadRemote() {
  const r = await api("GET", "/console/api/remote");
  fill("remote-table", r.keys.map((key) => {
    const input = remoteInput(key, r.values[key.key]);
    const save = element("button", "Save", { "data-save": key.key });
    save.addEventListener("click", async () => {
      $("remote-error").textContent = "";
      try {
        await api("POST", "/console/api/remote", { key: key.key, value: remoteValue(key, input) });
        await loadRemote();
        $("remote-error").textContent = "";
      } catch (e) {
        $("remote-error").textContent = e.message;
      }
    });
    return row([key.key, key.type, input, save, key.meaning]);
  }));
  const show = (v) => (v === null || v === undefined ? "(default)" : JSON.stringify(v));
  fill("history-table", r.history.map((h) => row([utc(h.changedMs), h.key, show(h.old), show(h.new)])));
}

async function loadFeed() {
  const f = await api("GET", "/console/api/feed");
  fill("feed-table", f.creatives.map((c) => {
    const picture = element("img", null, { src: "/ads/" + c.picture, alt: c.id });
    const remove = element("button", "Delete");
    remove.addEventListener("click", async () => {
      try { await api("POST", "/console/api/feed/delete", { id: c.id }); await loadFeed(); }
      catch (e) { $("feed-error").textContent = e.message; }
    });
    return row([picture, c.id, c.format, c.title || "", c.clickUrl, remove]);
  }));
}

async function loadEvents() {
  const events = await api("GET", "/console/api/events");
  fill("events-table", events.map((e) => {
    const attributes = element("span", JSON.stringify(e.attributes));
    const cells = row([utc(e.timeMs), e.app, e.name, attributes]);
    cells.lastChild.className = "attributes";
    return cells;
  }));
}

function readAsBase64(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result).replace(/^data:[^,]*,/, ""));
    reader.onerror = () => reject(new Error("the picture cannot be read"));
    reader.readAsDataURL(file);
  });
}

async function saveCreative(event) {
  event.preventDefault();
  const form = event.target;
  $("feed-error").textContent = "";
  try {
    const file = form.elements["picture"].files[0];
    if (!file) throw new Error("choose a picture");
    if (file.size > 2 * 1024 * 1024) throw new Error("the picture is larger than 2 MiB");
    const creative = {
      id: form.elements["id"].value, format: form.elements["format"].value, title: form.elements["title"].value, text: form.elements["text"].value,
      clickUrl: form.elements["clickUrl"].value, seconds: Number(form.elements["seconds"].value),
      colors: { background: form.elements["background"].value, title: form.elements["titleColor"].value, text: form.elements["textColor"].value, button: form.elements["buttonColor"].value },
    };
    await api("POST", "/console/api/feed", { creative, picture: await readAsBase64(file) });
    form.reset();
    await loadFeed();
  } catch (e) {
    $("feed-error").textContent = e.message;
  }
}

const loaders = { figures: loadFigures, remote: loadRemote, feed: loadFeed, events: loadEvents };

function showTab(name) {
  for (const button of document.querySelectorAll("nav button")) button.classList.toggle("active", button.dataset.tab === name);
  for (const tab of document.querySelectorAll(".tab")) tab.hidden = tab.id !== "tab-" + name;
  loaders[name]().catch((e) => console.error(e));
}

function showSignIn() {
  $("console-view").hidden = true;
  $("sign-out").hidden = true;
  $("sign-in-view").hidden = false;
}

function showConsole() {
  $("sign-in-view").hidden = true;
  $("console-view").hidden = false;
  $("sign-out").hidden = false;
  showTab("figures");
}

async function start() {
  $("sign-in-form").addEventListener("submit", async (event) => {
    event.preventDefault();
    $("sign-in-error").textContent = "";
    try {
      const answer = await api("POST", "/console/api/sign-in", { token: $("token").value.trim() });
      csrf = answer.csrf;
      $("token").value = "";
      showConsole();
    } catch (e) {
      $("sign-in-error").textContent = e.message;
    }
  });
  $("sign-out").addEventListener("click", async () => {
    try { await api("POST", "/console/api/sign-out"); } finally { csrf = ""; showSignIn(); }
  });
  for (const button of document.querySelectorAll("nav button")) button.addEventListener("click", () => showTab(button.dataset.tab));
  $("feed-form").addEventListener("submit", saveCreative);
  try {
    csrf = (await api("GET", "/console/api/session")).csrf;
    showConsole();
  } catch (e) {
    showSignIn();
  }
}

document.addEventListener("DOMContentLoaded", start);
