// A minimal page for builds made before the web front end was built: it
// proves the window, the page interface and the store are alive.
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

const bridge = window.__KELVARION__;
if (!bridge) {
  status.textContent = "The desktop bridge is not available.";
} else {
  Promise.all([
    bridge.invoke("plugin:app|version", {}),
    bridge.invoke("list_projects", { includeArchived: false }),
  ]).then(
    ([version, projects]) => {
      status.textContent = `Version ${version} · ${projects.length} project(s)`;
    },
    (error) => {
      status.textContent = String(error);
    },
  );
}
