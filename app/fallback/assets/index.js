// A minimal page for builds made before the web front end was built: it
// proves the window, the page channel and the store are alive. The page
// interface, window.__KELVARION__, is part of the front end's own script
// (web/src/channel), so this page makes its two calls through the shell's
// side of the channel directly: a "kelvarion:call" event on the document,
// answered by "kelvarion:answer-to" and then "kelvarion:reply" or
// "kelvarion:failure".
const root = document.getElementById("root");
const card = document.createElement("div");
card.className = "card";
const title = document.createElement("h1");
title.textContent = "Kelvarion";
const status = document.createElement("p");
status.id = "status";
status.textContent = "Starting…";
card.append(title, status);
root.append(card);

const pending = new Map();
let answerTo = null;
document.addEventListener("kelvarion:answer-to", (e) => (answerTo = e.detail));
for (const [type, failed] of [["kelvarion:reply", false], ["kelvarion:failure", true]]) {
  document.addEventListener(type, (e) => {
    const settle = pending.get(Number(answerTo));
    answerTo = null;
    if (settle) settle(failed, e.detail);
  });
}

function call(cmd, args, id) {
  return new Promise((resolve, reject) => {
    pending.set(id, (failed, text) => {
      pending.delete(id);
      if (failed || !text) return reject(text || `command ${cmd} ended without a reply`);
      const answer = JSON.parse(text);
      if ("error" in answer) reject(answer.error);
      else resolve(answer.ok);
    });
    document.dispatchEvent(new CustomEvent("kelvarion:call", { detail: JSON.stringify({ cmd, args, id }) }));
  });
}

Promise.all([call("plugin:app|version", {}, 1), call("list_projects", { includeArchived: false }, 2)]).then(
  ([version, projects]) => {
    status.textContent = `Version ${version} · ${projects.length} project(s)`;
  },
  (error) => {
    status.textContent = String(error);
  },
);
