// Preview only, never bundled: a stand-in for the desktop shell's side of the
// page channel, so the built page, with its own page interface, can be
// opened in a plain browser. Query options:
//   ?lang=en|zh-CN|auto  the stored language (default auto)
//   ?sys=zh_CN.UTF-8     what get_system_locale answers (default en)
//   ?analysis=empty      periods without done tasks or reviews
//   ?click=id1,id2       presses the elements with these test ids in turn
(function () {
  const PREVIEW_ICON = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAIAAACQkWg2AAACT0lEQVR4nA3LMaqAIAAA0H+cfwAP0AE8QAfoAI4N/QYRjHAoCBcdJAgiwhaHcpAgCQeHcO4wv7e/n98ygPLKSgfLIy9NUW6oXKpyako1lEKVfC37vWS+pE+J3/Lv57cOoL6y2sH6yGtT1Buql6qemloNtVA1X+t+r5mv6VPjt/4CCYBcGXGQHDkxBdkQWSoyNUQNRCjCV9LvhHlCH4Jf8oU2gPbKWgfbI29N0W6oXap2alo1tEK1fG37vWW+pU+L3/YLXQDdlXUOdkfemaLbULdU3dR0auiE6vja9XvHfEefDr/dF3gA/Mq4g/zIuSn4hvhS8anhauBCcb7yfufMc/pw/PIvyADklUkH5ZFLU8gNyaWSUyPVIIWSfJX9LpmX9JH4lV8YAxivbHRwPPLRFOOGxqUap2ZUwyjUyNex30fmR/qM+B2/MAcwX9ns4HzksynmDc1LNU/NrIZZqJmvc7/PzM/0mfE7f0EHoK9MO6iPXJtCb0gvlZ4arQYtlOar7nfNvKaPxq/+ggnAXJlx0By5MYXZkFkqMzVGDUYow1fT74Z5Qx+DX/MFG4C9MuugPXJrCrshu1R2aqwarFCWr7bfLfOWPha/9gtnAOeVnQ6eR36a4tzQuVTn1JxqOIU6+Xr2+8n8SZ8Tv+cX7gDuK7sdvI/8NsW9oXup7qm51XALdfP17veb+Zs+N37vL8QA4pVFB+ORR1PEDcWlilMT1RCFinyN/R6Zj/SJ+I1fSAGkK0sOpiNPpkgbSkuVpiapIQmV+Jr6PTGf6JPwm/7+AXBOyZAlQMmcAAAAAElFTkSuQmCC";
  const q = new URLSearchParams(location.search);
  const lang = q.get("lang") || "auto";
  const sys = q.get("sys") || "en";
  const now = new Date();
  const iso = (d) => d.toISOString().slice(0, 19) + "+00:00";
  const projects = [
    { id: "p1", name: "Kelvarion", icon: "🚀", description: "Desktop tracker", priority: 0, status: "live", isDefault: false, isCore: true, createdAt: iso(now), updatedAt: iso(now), launchedAt: iso(now), archivedAt: null, archivedFromStatus: null, totalScore: 545 },
    { id: "p0", name: "Default", icon: "📁", description: "", priority: 1, status: "active", isDefault: true, isCore: false, createdAt: iso(now), updatedAt: iso(now), launchedAt: null, archivedAt: null, archivedFromStatus: null, totalScore: 30 },
    // Tasks, Projects and Project detail screens: an image icon, a long name, archived projects.
    { id: "p2", name: "Reading notes and a long project name that needs cutting in the card", icon: PREVIEW_ICON, description: "Notes on every book I finish this year, with the quotes worth keeping and what I would tell a friend about it.", priority: 50, status: "active", isDefault: false, isCore: false, createdAt: iso(now), updatedAt: iso(now), launchedAt: null, archivedAt: null, archivedFromStatus: null, totalScore: 1290 },
    { id: "p3", name: "Old website", icon: "🌱", description: "The first site, retired", priority: 50, status: "archived", isDefault: false, isCore: false, createdAt: iso(now), updatedAt: iso(now), launchedAt: "2024-05-01", archivedAt: "2025-02-14T10:00:00+00:00", archivedFromStatus: "live", totalScore: 960 },
    { id: "p4", name: "Guitar", icon: "🎵", description: "", priority: 50, status: "archived", isDefault: false, isCore: false, createdAt: iso(now), updatedAt: iso(now), launchedAt: null, archivedAt: "2025-01-03T10:00:00+00:00", archivedFromStatus: "active", totalScore: 45 },
  ];
  // Achievements of a few weeks of use: some unlocked, the rest on their way.
  const achievements = () => {
    const defs = [
      ["first_task", "start", "🚀", "count", 1, 64], ["ten_tasks", "start", "✨", "count", 10, 64],
      ["one_hour", "start", "🕐", "hours", 1, 38.4], ["first_critical", "start", "🎯", "binary", 0, 1],
      ["first_live", "start", "🛫", "binary", 0, 1], ["first_review", "start", "🔍", "binary", 0, 0],
      ["streak_3", "start", "🌱", "days", 3, 4], ["fifty_tasks", "milestone", "📚", "count", 50, 64],
      ["hundred_tasks", "milestone", "💯", "count", 100, 64], ["ten_hours", "milestone", "🕙", "hours", 10, 38.4],
      ["fifty_hours", "milestone", "⏳", "hours", 50, 38.4], ["hundred_hours", "milestone", "🕰️", "hours", 100, 38.4],
      ["ten_reviews", "milestone", "🤖", "reviews", 10, 0], ["fifty_reviews", "milestone", "📈", "reviews", 50, 0],
      ["fifty_important", "milestone", "🌟", "count", 50, 21], ["five_live", "milestone", "🚀", "count", 5, 1],
      ["first_core", "milestone", "⭐", "binary", 0, 1], ["streak_5", "habit", "🔥", "days", 5, 4],
      ["day_480", "habit", "⚡", "score", 480, 479.5], ["day_576", "habit", "🌊", "score", 576, 479.5],
      ["day_720", "habit", "☀️", "score", 720, 479.5], ["day_960", "habit", "🏃", "score", 960, 479.5],
      ["five_hundred_tasks", "depth", "🏅", "count", 500, 64], ["thousand_tasks", "depth", "👑", "count", 1000, 64],
      ["five_hundred_hours", "depth", "🗻", "hours", 500, 38.4], ["thousand_hours", "depth", "🏔️", "hours", 1000, 38.4],
      ["hundred_reviews", "depth", "🧠", "reviews", 100, 0],
    ];
    return defs.map(([id, category, icon, kind, target, current], i) => {
      const reached = kind === "binary" ? current > 0 : current >= target;
      return {
        id, category, icon,
        unlockedAt: reached ? iso(new Date(now.getTime() - (30 - i) * 86400000)) : null,
        kind,
        progress: kind === "binary" ? null : { current, target },
      };
    });
  };
  // Tasks of the last days, newest change first as list_tasks sends them.
  const at = (daysAgo, h, m) => { const d = new Date(now); d.setDate(d.getDate() - daysAgo); d.setHours(h, m, 0, 0); return d; };
  const local = (d) => { const off = -d.getTimezoneOffset(); const p = (n) => String(Math.abs(Math.trunc(n))).padStart(2, "0"); return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}T${p(d.getHours())}:${p(d.getMinutes())}:00${off >= 0 ? "+" : "-"}${p(off / 60)}:${p(off % 60)}`; };
  const WEIGHT = { normal: 1, important: 1.5, critical: 2 };
  const projectOf = (id) => projects.find((p) => p.id === id);
  const task = (id, projectId, name, value, score, created, completed) => ({
    id, projectId, name, description: "", value, score, status: completed ? "done" : "pending",
    createdAt: local(created), updatedAt: local(completed || created), completedAt: completed ? local(completed) : null,
    actualScore: score * WEIGHT[value], projectName: projectOf(projectId).name, projectIcon: projectOf(projectId).icon,
  });
  const tasks = [
    task("t1", "p1", "Ship the project screens with their dialogs and tests", "critical", 120, at(0, 8, 30)),
    task("t2", "p2", "Notes on chapter 3", "normal", 30, at(0, 9, 5)),
    task("t3", "p0", "Answer the mail", "important", 20, at(1, 17, 40)),
    task("t4", "p1", "Fix the crop dialog", "important", 60, at(1, 10, 0), at(0, 11, 20)),
    task("t5", "p2", "Read chapter 2", "normal", 30, at(2, 20, 0), at(0, 9, 0)),
    task("t6", "p3", "Move the domain", "normal", 45, at(3, 9, 0), at(1, 16, 0)),
    task("t7", "p1", "Review the icon presets", "critical", 90, at(2, 9, 0), at(2, 15, 30)),
  ];
  const detailOf = (id) => {
    const project = projectOf(id);
    if (!project) throw "项目不存在";
    const own = tasks.filter((t) => t.projectId === id).map(({ projectName, projectIcon, ...t }) => t);
    const key = (t) => t.completedAt || t.createdAt;
    own.sort((a, b) => (key(a) < key(b) ? 1 : key(a) > key(b) ? -1 : a.id < b.id ? -1 : 1));
    const doneGroups = [];
    for (const t of own.filter((x) => x.status === "done")) {
      const date = t.completedAt.slice(0, 10);
      const g = doneGroups.find((x) => x.date === date);
      if (g) { g.tasks.push(t); g.score += t.actualScore; } else doneGroups.push({ date, tasks: [t], score: t.actualScore });
    }
    return { project, pendingTasks: own.filter((t) => t.status === "pending"), doneGroups };
  };
  const day = (daysAgo) => local(at(daysAgo, 12, 0)).slice(0, 10);
  const review = "# Project \"Kelvarion\" Review\n\n## Overview\n- Project total score: 545\n\n## Highlights\n- Two **critical** tasks done this week.\n- Steady daily rhythm.\n\n## Risks\n> The crop dialog took longer than planned.\n\n## Next\n1. Finish the detail screen.\n2. Keep tasks under `2h`.";
  // Analysis: the done tasks of a period with their per-project totals, as
  // get_analysis sends them; "?analysis=empty" shows empty periods.
  const dateOf = (t) => t.completedAt.slice(0, 10);
  const mondayAgo = (weeks) => { const d = at(0, 12, 0); d.setDate(d.getDate() - ((d.getDay() + 6) % 7) - 7 * weeks); return d; };
  const weekSpan = (weeks) => { const mon = mondayAgo(weeks); const sun = new Date(mon); sun.setDate(sun.getDate() + 6); return [local(mon).slice(0, 10), local(sun).slice(0, 10)]; };
  const inPeriod = (period, t) => {
    if (!t.completedAt || q.get("analysis") === "empty") return false;
    if (period === "today") return dateOf(t) === day(0);
    if (period === "yesterday") return dateOf(t) === day(1);
    const [from, to] = weekSpan(period === "week" ? 0 : 1);
    return dateOf(t) >= from && dateOf(t) <= to;
  };
  // The week's review uses every Markdown form a review may hold.
  const periodReview = [
    "# Weekly review",
    "## This week at a glance",
    "You closed **three tasks** across two projects, with most time on *Kelvarion*. The ~~Friday~~ Thursday slot held.",
    "| Project | Tasks | Score |\n|:---|:---:|---:|\n| Kelvarion | 2 | 210 |\n| Reading notes | 1 | 30 |",
    "### Suggestions",
    "1. Keep critical work before noon.\n2. Split the reading into 30-minute blocks:\n   - one chapter a day\n   - notes right after",
    "- [x] Crop dialog fixed\n- [ ] Icon presets reviewed",
    "> The crop dialog took longer than planned; plan a buffer for `UI` work.",
    "```\nMon  ████████ 120\nTue  ███      45\n```",
    "---",
    "Details on [planning weeks](https://example.com/weeks) or www.example.com/focus. Raw <b>tags</b> stay text.",
    "<div>an HTML block stays text</div>",
  ].join("\n\n");
  const reports = { week: { periodKey: "", content: periodReview, createdAt: local(at(0, 9, 30)) } };
  const analysisOf = (period) => {
    const done = tasks.filter((t) => inPeriod(period, t));
    done.sort((a, b) => (a.completedAt < b.completedAt ? 1 : a.completedAt > b.completedAt ? -1 : a.id < b.id ? -1 : 1));
    const byProject = [];
    for (const t of done) {
      const e = byProject.find((x) => x.projectId === t.projectId);
      if (e) { e.taskCount += 1; e.score += t.actualScore; } else byProject.push({ projectId: t.projectId, projectName: t.projectName, projectIcon: t.projectIcon, taskCount: 1, score: t.actualScore });
    }
    byProject.sort((a, b) => b.score - a.score);
    const report = q.get("analysis") === "empty" ? null : reports[period] || null;
    return { periodKey: period, tasks: done, totalScore: done.reduce((n, t) => n + t.actualScore, 0), taskCount: done.length, byProject, report };
  };
  const dataReplies = {
    get_analysis: (args) => analysisOf(args.period),
    analyze_period: (args) => { reports[args.period] = { periodKey: "", content: periodReview, createdAt: local(new Date()) }; return reports[args.period]; },
    qor_get_work_schedule: null,
    get_deepseek_config: { hasApiKey: true, baseUrl: "https://api.deepseek.com", model: "deepseek-chat", provider: "openai_compatible" },
    set_deepseek_config: null,
    test_deepseek_connection: "连接成功，API 可用",
    export_data: "/home/me/Documents/Kelvarion-backup-20250303-093005.zip",
    pick_backup_file: "/home/me/Documents/Kelvarion-backup-20250303-093005.zip",
    preview_import: { projects: 4, tasks: 128, reports: 9, logs: 3, newProjects: 1, newTasks: 17, newReports: 2, newLogs: 0 },
    import_data: { projectsCreated: 1, projectsUpdated: 3, tasksCreated: 17, tasksUpdated: 111, reportsCreated: 2, reportsUpdated: 7, logsCreated: 0, logsUpdated: 3 },
    clear_all_data: null,
  };
  const replies = {
    ...dataReplies,
    get_language: lang,
    get_system_locale: sys,
    is_qor_build: true,
    qor_status: { qorBuild: true, serverUrl: "https://qor.example", loggedIn: false, unlocked: false, e2e: false, email: null, deviceId: "" },
    list_projects: (args) => projects.filter((p) => (args && args.includeArchived) || p.status !== "archived"),
    list_tasks: tasks,
    get_project_detail: (args) => detailOf(args.id),
    list_project_logs: (args) => (args.projectId === "p1" ? [day(0), day(3)].map((logDate) => ({ logDate, filePath: "", createdAt: "" })) : []),
    get_project_log: () => review,
    analyze_project: () => { throw "ai.no_api_key"; },
    pick_project_icon: "/home/me/Pictures/cover.png",
    load_project_icon_preview: { dataUrl: PREVIEW_ICON, width: 1200, height: 800, previewWidth: 512, previewHeight: 341 },
    crop_project_icon: PREVIEW_ICON,
    get_system_achievements: achievements(),
    get_update_capability: "full",
    "plugin:app|version": "0.5.0-qor.1",
  };
  // The shell's side of the page channel, played here: the page's own
  // interface (in the bundle) sends each call as a "kelvarion:call" event on
  // the document and reads its answer from "kelvarion:answer-to" and
  // "kelvarion:reply", as in the desktop shell. Nothing here is ever large.
  const listeners = {}; // event -> the page's handler ids
  const registered = {}; // event id -> [event, handler id]
  let nextEventId = 1;
  const answerOf = (name, args) => {
    if (name === "plugin:event|listen") {
      const eventId = nextEventId++;
      registered[eventId] = [args.event, args.handler];
      (listeners[args.event] = listeners[args.event] || []).push(args.handler);
      return eventId;
    }
    if (name === "plugin:event|unlisten") {
      const [event, handler] = registered[args.eventId] || [];
      delete registered[args.eventId];
      if (event) listeners[event] = listeners[event].filter((h) => h !== handler);
      return null;
    }
    console.log("invoke", name, JSON.stringify(args));
    if (name === "set_language") return null;
    if (!(name in replies)) throw "preview: no reply for " + name;
    const reply = replies[name];
    return typeof reply === "function" ? reply(args) : reply;
  };
  document.addEventListener("kelvarion:call", (event) => {
    const call = JSON.parse(event.detail);
    let text;
    try {
      text = JSON.stringify({ ok: answerOf(call.cmd, call.args) });
    } catch (e) {
      text = JSON.stringify({ error: e });
    }
    setTimeout(() => {
      document.dispatchEvent(new CustomEvent("kelvarion:answer-to", { detail: String(call.id) }));
      document.dispatchEvent(new CustomEvent("kelvarion:reply", { detail: text }));
    }, 0);
  });
  // A back-end event for the page's listeners, from the console:
  // kelvarionPreview.emit("achievements://unlocked", [...]).
  window.kelvarionPreview = {
    emit(event, payload) {
      window.__KELVARION__.__deliver({ event, payload, handlers: listeners[event] || [] });
    },
  };
  // "?click=id1,id2" presses the elements with those test ids one after the
  // other once the page is up, to show dialogs in screenshots.
  const clicks = (q.get("click") || "").split(",").filter(Boolean);
  const pressNext = () => {
    if (clicks.length === 0) return;
    const el = document.querySelector(`[data-testid="${clicks[0]}"]`);
    if (el) {
      clicks.shift();
      el.click();
    }
    setTimeout(pressNext, 250);
  };
  setTimeout(pressNext, 250);
})();
