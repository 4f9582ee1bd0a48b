/*
 * Drives the project commands by name with JSON arguments and checks the reply, the stored rows
 * and the announced achievements. CommandFixture supplies the store, the clock and helpers: ok
 * returns a successful result, error the message of a refusal, and exec, int_of and text_of go
 * straight to SQL. Tests move the clock with tick before a change, so that a fresh updatedAt can
 * be told from an untouched one. Messages are compared word for word, so changing a text in the
 * commands means changing it here.
 */
#include "tests/support/command_fixture.hpp"

namespace kv::test {
namespace {

using ProjectCommands = CommandFixture;

const char* const kArchived = "已归档项目不可修改，请先重新激活";
const char* const kBadDate = "上线日期格式无效（应为 YYYY-MM-DD）";

TEST_F(ProjectCommands, CreateTrimsNameDefaultsIconAndAppendsToTheOrder) {
  Json p = ok("create_project", {{"input", {{"name", "  Website\u3000"}}}});
  EXPECT_EQ(p["name"], "Website");
  EXPECT_EQ(p["icon"], "📁");
  EXPECT_EQ(p["description"], "");
  EXPECT_EQ(p["status"], "active");
  EXPECT_EQ(p["priority"], 50);
  EXPECT_EQ(p["isDefault"], false);
  EXPECT_EQ(p["isCore"], false);
  EXPECT_EQ(p["createdAt"], "2025-03-01T09:30:00+08:00");
  EXPECT_EQ(p["updatedAt"], p["createdAt"]);
  EXPECT_EQ(p["totalScore"], 0.0);
  // The default project holds 0, so the first new project gets 1.
  EXPECT_EQ(int_of("SELECT sort_order FROM projects WHERE id = '" + p["id"].get<std::string>() + "'"), 1);
}

TEST_F(ProjectCommands, CreateKeepsGivenIconAndDescriptionAndRefusesEmptyName) {
  // The default icon is for an absent field alone: an empty icon given on purpose stays empty. The
  // description, unlike the name, is not trimmed.
  Json p = ok("create_project",
              {{"input", {{"name", "P"}, {"icon", ""}, {"description", " d "}}}});
  EXPECT_EQ(p["icon"], "");
  EXPECT_EQ(p["description"], " d ");
  EXPECT_EQ(error("create_project", {{"input", {{"name", " \u3000 "}}}}), "项目名称不能为空");
  // The default project and "P" make two, so the refused create left no row behind.
  EXPECT_EQ(int_of("SELECT COUNT(*) FROM projects"), 2);
  // Given as an array: name, icon, description.
  EXPECT_EQ(ok("create_project", {{"input", Json::array({"Arr", "🎯", nullptr})}})["icon"], "🎯");
}

TEST_F(ProjectCommands, UpdateKeepsAbsentFieldsAndClearsEmptyOnes) {
  std::string id = ok("create_project",
                      {{"input", {{"name", "Old"}, {"icon", "🎯"}, {"description", "desc"}}}})["id"];
  // Without this step updatedAt would equal the creation time and the check below would prove
  // nothing.
  tick();
  Json kept = ok("update_project", {{"id", id}, {"input", {{"name", " New "}}}});
  EXPECT_EQ(kept["name"], "New");
  EXPECT_EQ(kept["icon"], "🎯");
  EXPECT_EQ(kept["description"], "desc");
  EXPECT_EQ(kept["updatedAt"], now_text());
  // Here the description is present but empty, so it is cleared, while the absent icon is kept.
  Json cleared = ok("update_project", {{"id", id}, {"input", {{"name", "New"}, {"description", ""}}}});
  EXPECT_EQ(cleared["description"], "");
  EXPECT_EQ(cleared["icon"], "🎯");
  // The name check comes before the look-up.
  EXPECT_EQ(error("update_project", {{"id", "nope"}, {"input", {{"name", ""}}}}), "项目名称不能为空");
  // With a usable name the same unknown id gets as far as the look-up.
  EXPECT_EQ(error("update_project", {{"id", "nope"}, {"input", {{"name", "x"}}}}), "项目不存在");
}

TEST_F(ProjectCommands, ArchivedProjectRefusesEveryChangeAndUnknownIdsAreNotFound) {
  std::string id = new_project("Shelf");
  ok("archive_project", {{"id", id}});
  // A valid name, like the valid dates below, keeps the input checks from answering before the
  // archived check does.
  Json input = {{"name", "x"}};
  // launch_project appears with and without a date, and set_core_project with both values, so that
  // neither variant gets round the archived check.
  struct Case {
    const char* command;
    Json extra;
  } cases[] = {
      {"update_project", {{"input", input}}},
      {"delete_project", Json::object()},
      {"launch_project", {{"date", nullptr}}},
      {"launch_project", {{"date", "2025-05-01"}}},
      {"unlaunch_project", Json::object()},
      {"set_launch_date", {{"date", "2025-05-01"}}},
      {"set_core_project", {{"core", true}}},
      {"set_core_project", {{"core", false}}},
  };
  for (const auto& c : cases) {
    // A copy is taken because id is filled in twice: first the archived project, then one that
    // does not exist.
    Json args = c.extra;
    args["id"] = id;
    EXPECT_EQ(error(c.command, args), kArchived) << c.command;
    args["id"] = "nope";
    EXPECT_EQ(error(c.command, args), "项目不存在") << c.command;
  }
  // These commands accept archived projects, so an unknown id is the one refusal tested for them.
  for (const char* command : {"archive_project", "reactivate_project", "get_project_detail"})
    EXPECT_EQ(error(command, {{"id", "nope"}}), "项目不存在") << command;
  EXPECT_EQ(error("move_project", {{"id", "nope"}, {"direction", "up"}}), "项目不存在");
}

TEST_F(ProjectCommands, DeleteNeedsAnotherProjectInUseAndNoTasks) {
  std::string home = default_project();
  std::string shelf = new_project("Shelf");
  ok("archive_project", {{"id", shelf}});
  // Home now breaks both rules, being the last project in use and holding a task, so the message
  // below shows which rule is checked first.
  new_task(home, "work");
  // The last project in use, even beside archived ones; checked before tasks.
  EXPECT_EQ(error("delete_project", {{"id", home}}), "项目列表至少保留一个项目，无法删除最后一个项目");

  // With a second project in use the first rule is met, and the task becomes the reason for
  // refusing.
  std::string spare = new_project("Spare");
  EXPECT_EQ(error("delete_project", {{"id", home}}), "项目内存在任务，无法删除（请先删除或移出全部任务）");
  EXPECT_TRUE(ok("delete_project", {{"id", spare}}).is_null());
  EXPECT_EQ(error("delete_project", {{"id", spare}}), "项目不存在");

  // The default project is deleted like any other once it is empty.
  std::string other = new_project("Other");
  exec("DELETE FROM tasks");
  EXPECT_TRUE(ok("delete_project", {{"id", home}}).is_null());
  // Spare and the default project are gone; Shelf and Other remain.
  EXPECT_EQ(int_of("SELECT COUNT(*) FROM projects"), 2);
  (void)other;
}

TEST_F(ProjectCommands, DeleteRefusedByReviewLogsReportsTheDatabaseError) {
  std::string id = new_project("Reviewed");
  // The log row refers to the project by foreign key. The command's own rules are met, as the
  // default project is still in use and there are no tasks, so it is SQLite that refuses, and its
  // message is passed on behind the usual prefix.
  exec("INSERT INTO ai_logs (project_id, log_date, file_path, created_at) VALUES (?1, '2025-03-01', 'x.md', 'now')",
       {id});
  EXPECT_EQ(error("delete_project", {{"id", id}}), "数据库错误: FOREIGN KEY constraint failed");
}

TEST_F(ProjectCommands, MoveSwapsNeighboursAndRenumbersProjectsInUse) {
  std::string home = default_project();
  std::string b = new_project("B"), a = new_project("A"), c = new_project("C");
  std::string shelf = new_project("Shelf");
  ok("archive_project", {{"id", shelf}});
  // Sets up the order B 1, A 2, C 3, Shelf 7, default 9, with a gap at the end and an archived
  // project inside it, so that renumbering can be seen.
  exec("UPDATE projects SET sort_order = 9 WHERE id = ?1", {home});
  exec("UPDATE projects SET sort_order = 1 WHERE id = ?1", {b});
  exec("UPDATE projects SET sort_order = 2 WHERE id = ?1", {a});
  exec("UPDATE projects SET sort_order = 3 WHERE id = ?1", {c});
  exec("UPDATE projects SET sort_order = 7 WHERE id = ?1", {shelf});
  ok("set_core_project", {{"id", a}, {"core", true}});
  // Reads the number with SQL, since the project JSON has no field for it.
  auto order = [&](const std::string& id) {
    return int_of("SELECT sort_order FROM projects WHERE id = '" + id + "'");
  };

  // Checks before the store; no neighbour means nothing is written.
  EXPECT_EQ(error("move_project", {{"id", "nope"}, {"direction", "Up"}}),
            "无效的移动方向（仅支持 up / down）");
  // The direction is matched exactly: neither a capital letter nor a leading space is forgiven.
  EXPECT_EQ(error("move_project", {{"id", b}, {"direction", " up"}}),
            "无效的移动方向（仅支持 up / down）");
  // B is first and the default project last among those in use, so both moves succeed without
  // effect. The numbers 1 and 9 prove it, because renumbering would have turned them into 0 and 3.
  EXPECT_TRUE(ok("move_project", {{"id", b}, {"direction", "up"}}).is_null());
  EXPECT_TRUE(ok("move_project", {{"id", home}, {"direction", "down"}}).is_null());
  EXPECT_EQ(order(b), 1);
  EXPECT_EQ(order(home), 9);
  // An archived project has no place in the order being moved, so it is reported as not found.
  EXPECT_EQ(error("move_project", {{"id", shelf}, {"direction", "up"}}), "项目不存在");

  // The user's order has no core-first rule: C swaps with A.
  ok("move_project", {{"id", c}, {"direction", "up"}});
  // B, A, C, default becomes B, C, A, default, numbered 0 to 3 without gaps. Shelf keeps its 7
  // because archived projects are not renumbered.
  EXPECT_EQ(order(b), 0);
  EXPECT_EQ(order(c), 1);
  EXPECT_EQ(order(a), 2);
  EXPECT_EQ(order(home), 3);
  EXPECT_EQ(order(shelf), 7);
  Json list = ok("list_projects", {{"includeArchived", false}});
  std::vector<std::string> ids;
  for (const Json& p : list) ids.push_back(p["id"]);
  // The list still puts the core project A first, although its number is 2; the others follow by
  // number.
  EXPECT_EQ(ids, (std::vector<std::string>{a, b, c, home}));

  ok("move_project", {{"id", b}, {"direction", "down"}});
  EXPECT_EQ(order(c), 0);
  EXPECT_EQ(order(b), 1);
  // A new project lands after the highest number, archived ones included.
  EXPECT_EQ(order(new_project("Last")), 8);
}

TEST_F(ProjectCommands, ArchiveAndReactivateRoundTripRestoresTheFormerStatus) {
  std::string live = new_project("Live");
  std::string active = new_project("Active");
  ok("launch_project", {{"id", live}, {"date", "2025-02-01"}});
  ok("set_core_project", {{"id", live}, {"core", true}});
  tick();

  Json archived = ok("archive_project", {{"id", live}});
  EXPECT_EQ(archived["status"], "archived");
  // The former status is kept beside the new one, since reactivating has nothing else to restore
  // "live" from. Launch date and core mark stay as they were.
  EXPECT_EQ(archived["archivedFromStatus"], "live");
  EXPECT_EQ(archived["archivedAt"], now_text());
  EXPECT_EQ(archived["updatedAt"], now_text());
  EXPECT_EQ(archived["launchedAt"], "2025-02-01");
  EXPECT_EQ(archived["isCore"], true);

  // Archiving again changes nothing.
  tick();
  // Comparing the whole object after a tick shows that not even the timestamps are rewritten. A
  // second archive that ran in full would also replace the former status with "archived".
  EXPECT_EQ(ok("archive_project", {{"id", live}}), archived);

  Json back = ok("reactivate_project", {{"id", live}});
  EXPECT_EQ(back["status"], "live");
  EXPECT_EQ(back["launchedAt"], "2025-02-01");
  // Both archive fields are emptied once they have served to restore the status.
  EXPECT_TRUE(back["archivedAt"].is_null());
  EXPECT_TRUE(back["archivedFromStatus"].is_null());
  EXPECT_EQ(back["updatedAt"], now_text());
  EXPECT_EQ(back["isCore"], true);
  tick();
  EXPECT_EQ(ok("reactivate_project", {{"id", live}}), back);

  ok("archive_project", {{"id", active}});
  EXPECT_EQ(ok("reactivate_project", {{"id", active}})["status"], "active");
  // A project whose former status was lost comes back active.
  ok("archive_project", {{"id", active}});
  // Clears the remembered status by hand, which the commands above do not do.
  exec("UPDATE projects SET archived_from_status = NULL WHERE id = ?1", {active});
  EXPECT_EQ(ok("reactivate_project", {{"id", active}})["status"], "active");

  // The last project in use may be archived.
  ok("archive_project", {{"id", live}});
  ok("archive_project", {{"id", active}});
  EXPECT_EQ(ok("archive_project", {{"id", default_project()}})["status"], "archived");
}

TEST_F(ProjectCommands, LaunchWithAndWithoutDateAnnouncesFirstLiveOnce) {
  std::string first = new_project("First");
  std::string second = new_project("Second");
  tick();

  Json dated = ok("launch_project", {{"id", first}, {"date", " 2025-05-01\u3000"}});
  EXPECT_EQ(dated["status"], "live");
  EXPECT_EQ(dated["launchedAt"], "2025-05-01");
  // With a given date, updatedAt takes that date too and not the clock's time.
  EXPECT_EQ(dated["updatedAt"], "2025-05-01");
  auto events = unlock_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(has_notice(events[0].second, "first_live"));

  // Already live: nothing changes and nothing is announced.
  tick();
  // A different date is ignored on a live project; set_launch_date is the command that changes it.
  EXPECT_EQ(ok("launch_project", {{"id", first}, {"date", "2025-06-01"}}), dated);

  // With no date, launchedAt gets the clock's full timestamp instead of a bare day.
  Json now = ok("launch_project", {{"id", second}});
  EXPECT_EQ(now["launchedAt"], now_text());
  EXPECT_EQ(now["updatedAt"], now_text());
  // The list of events keeps growing during a test, so a size still at one means the second launch
  // announced nothing.
  EXPECT_EQ(unlock_events().size(), 1u);
}

TEST_F(ProjectCommands, LaunchDatesMustBeRealCalendarDaysCheckedBeforeTheLookUp) {
  std::string id = new_project("P");
  // Covers days that do not exist, such as 29 February in 2023, as well as missing zeros, other
  // separators, an added time and full-width digits. Blank text is a bad date, not a missing one.
  // The unknown id would give a different message if the look-up came first.
  for (const char* bad : {"2025-02-30", "", "  ", "2025-13-01", "2025-5-1", "2025/05/01",
                          "2025-05-01T00:00:00", "20250501", "2023-02-29", "２０２５-05-01"}) {
    EXPECT_EQ(error("launch_project", {{"id", "nope"}, {"date", bad}}), kBadDate) << bad;
    EXPECT_EQ(error("set_launch_date", {{"id", "nope"}, {"date", bad}}), kBadDate) << bad;
  }
  EXPECT_EQ(text_of("SELECT status FROM projects WHERE id = ?1", id), "active");
  // 2024 is a leap year, so this day is real.
  EXPECT_EQ(ok("launch_project", {{"id", id}, {"date", "2024-02-29"}})["launchedAt"], "2024-02-29");
}

TEST_F(ProjectCommands, LaunchDateChangesOnlyOnLiveProjectsAndUnlaunchTakesItBack) {
  std::string id = new_project("P");
  EXPECT_EQ(error("set_launch_date", {{"id", id}, {"date", "2025-05-01"}}), "仅已上线项目可修改上线日期");
  // Here date is required, unlike in launch_project, and the message names the missing argument.
  EXPECT_NE(error("set_launch_date", {{"id", id}}).find("`date`"), std::string::npos);

  ok("launch_project", {{"id", id}, {"date", "2025-05-01"}});
  tick();
  Json moved = ok("set_launch_date", {{"id", id}, {"date", " 2025-04-15 "}});
  EXPECT_EQ(moved["launchedAt"], "2025-04-15");
  // Changing the date stamps updatedAt from the clock, while launching with a date copies that
  // date.
  EXPECT_EQ(moved["updatedAt"], now_text());

  tick();
  Json back = ok("unlaunch_project", {{"id", id}});
  EXPECT_EQ(back["status"], "active");
  EXPECT_TRUE(back["launchedAt"].is_null());
  EXPECT_EQ(back["updatedAt"], now_text());
  tick();
  // Unlaunching a project that is not live returns it unchanged, timestamps included.
  EXPECT_EQ(ok("unlaunch_project", {{"id", id}}), back);
  // Achievements stay unlocked.
  EXPECT_EQ(int_of("SELECT COUNT(*) FROM system_achievements WHERE id = 'first_live'"), 1);
}

TEST_F(ProjectCommands, OnlyOneProjectIsCoreAndMarkingIsAnnouncedOnce) {
  std::string book = new_project("Book");
  std::string site = new_project("Site");
  Json marked = ok("set_core_project", {{"id", book}, {"core", true}});
  EXPECT_EQ(marked["isCore"], true);
  auto events = unlock_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(has_notice(events[0].second, "first_core"));

  // The mark is not moved over silently: the message names the current holder, which has to be
  // cleared first.
  EXPECT_EQ(error("set_core_project", {{"id", site}, {"core", true}}),
            "已存在核心项目「Book」，请先取消该项目的核心标记");
  tick();
  // Repeating the mark is accepted but does write, so updatedAt moves, unlike a repeated archive
  // or launch. Clearing a mark that was not set behaves the same way.
  Json again = ok("set_core_project", {{"id", book}, {"core", true}});
  EXPECT_EQ(again["updatedAt"], now_text());
  Json plain = ok("set_core_project", {{"id", site}, {"core", false}});
  EXPECT_EQ(plain["isCore"], false);
  EXPECT_EQ(plain["updatedAt"], now_text());

  ok("set_core_project", {{"id", book}, {"core", false}});
  EXPECT_EQ(ok("set_core_project", {{"id", site}, {"core", true}})["isCore"], true);
  EXPECT_EQ(int_of("SELECT COUNT(*) FROM projects WHERE is_core = 1"), 1);
  // Marking Site after Book adds no second announcement.
  EXPECT_EQ(unlock_events().size(), 1u);
}

TEST_F(ProjectCommands, FailedAchievementCheckKeepsLaunchAndCoreMark) {
  std::string id = new_project("P");
  // Without this table the achievement check fails after the project has been written. The caller
  // gets an error, yet the launch and the mark stay, so an error reply here does not mean that
  // nothing changed.
  exec("DROP TABLE system_achievements");
  // rfind from position 0 can match only at the start, so this tests the prefix and leaves
  // SQLite's own wording open.
  EXPECT_EQ(error("launch_project", {{"id", id}}).rfind("数据库错误: ", 0), 0u);
  EXPECT_EQ(text_of("SELECT status FROM projects WHERE id = ?1", id), "live");
  EXPECT_EQ(error("set_core_project", {{"id", id}, {"core", true}}).rfind("数据库错误: ", 0), 0u);
  EXPECT_EQ(int_of("SELECT is_core FROM projects WHERE is_core = 1"), 1);
  // Clearing the mark runs no check.
  EXPECT_EQ(ok("set_core_project", {{"id", id}, {"core", false}})["isCore"], false);
}

TEST_F(ProjectCommands, VanishedRowStopsFatally) {
  std::string id = new_project("P");
  // The trigger deletes the row within the very update that archives it, so the command has no
  // project left to return. It must give no reply at all and leave the database marked as
  // poisoned, rather than report an ordinary error.
  exec("CREATE TRIGGER vanish AFTER UPDATE OF status ON projects WHEN NEW.status = 'archived' "
       "BEGIN DELETE FROM projects WHERE id = NEW.id; END");
  EXPECT_EQ(call("archive_project", {{"id", id}}).kind, Reply::Kind::None);
  EXPECT_TRUE(db().poisoned());
}

}  // namespace
}  // namespace kv::test
