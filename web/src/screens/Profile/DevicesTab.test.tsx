import { afterEach, describe, expect, it } from "vitest";
import { fireEvent, render, screen, within } from "@testing-library/react";
import type { Device } from "../../api/types";
import { makeTranslator } from "../../i18n/translate";
import { useLocaleStore } from "../../stores/localeStore";
import { fail, installFakeBridge, type FakeBridge, type Responder } from "../../test/fakeBridge";
import { deferred, settle } from "../../test/qor";
import { DevicesTab } from "./DevicesTab";

const device = (id: string, over: Partial<Device> = {}): Device => ({
  id,
  name: `host-${id}`,
  platform: "desktop",
  createdAt: "2025-01-10T09:30:00+00:00",
  lastSeenAt: "2025-03-01T18:45:00+00:00",
  ...over,
});

async function mount(replies: Record<string, unknown | Responder>, deviceId = "d1"): Promise<FakeBridge> {
  const fake = installFakeBridge(replies);
  render(<DevicesTab loggedIn deviceId={deviceId} />);
  await settle();
  return fake;
}

const rows = () => screen.queryAllByTestId("device-row");
const lines = () => rows().map((r) => r.querySelector("p")!.textContent);

afterEach(() => {
  useLocaleStore.setState({ locale: "en", t: makeTranslator("en") });
});

describe("DevicesTab", () => {
  it("marks this device and offers to revoke only the others", async () => {
    await mount({ qor_list_devices: { devices: [device("d1"), device("d2", { platform: "web", name: "Chrome" }), device("d3", { platform: "tablet" })] } });
    expect(lines()).toEqual(["host-d1This device", "Chrome", "host-d3"]);
    expect(rows().map((r) => within(r).queryByTestId("device-revoke") !== null)).toEqual([false, true, true]);
    expect(rows().map((r) => r.querySelector("span.rounded.border")!.textContent)).toEqual(["Desktop", "Web", "tablet"]);
  });

  it("with no device id of its own, no device is this one", async () => {
    await mount({ qor_list_devices: { devices: [device(""), device("d2")] } }, "");
    expect(screen.queryByTestId("current-badge")).toBeNull();
    expect(screen.getAllByTestId("device-revoke")).toHaveLength(2);
  });

  it("revokes after the confirmation and lists again", async () => {
    let list = [device("d1"), device("d2", { name: "office-pc" })];
    const fake = await mount({
      qor_list_devices: () => ({ devices: list }),
      qor_revoke_device: ({ deviceId }: Record<string, unknown>) => {
        list = list.filter((d) => d.id !== deviceId);
        return null;
      },
    });
    fireEvent.click(screen.getByTestId("device-revoke"));
    const dialog = screen.getByRole("dialog");
    expect(dialog.textContent).toContain('"office-pc" will be signed out');
    fireEvent.click(within(dialog).getByRole("button", { name: "Revoke" }));
    await settle();
    expect(fake.calls.filter((c) => c.name === "qor_revoke_device").map((c) => c.args)).toEqual([{ deviceId: "d2" }]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByTestId("devices-message").textContent).toBe("Device revoked.");
    expect(lines()).toEqual(["host-d1This device"]);
  });

  it("a refused revocation closes the confirmation and shows why under the list", async () => {
    await mount({ qor_list_devices: { devices: [device("d1"), device("d2")] }, qor_revoke_device: fail("API 错误 [NOT_FOUND] device not found") });
    fireEvent.click(screen.getByTestId("device-revoke"));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Revoke" }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByTestId("devices-message").textContent).toBe("API 错误 [NOT_FOUND] device not found");
    expect(rows()).toHaveLength(2);
  });

  it("a second confirmation while one runs is ignored", async () => {
    const pending = deferred<null>();
    const fake = await mount({ qor_list_devices: { devices: [device("d1"), device("d2")] }, qor_revoke_device: () => pending.promise });
    fireEvent.click(screen.getByTestId("device-revoke"));
    const confirm = within(screen.getByRole("dialog")).getByRole("button", { name: "Revoke" });
    fireEvent.click(confirm);
    fireEvent.click(confirm);
    await settle();
    expect(fake.namesCalled().filter((n) => n === "qor_revoke_device")).toHaveLength(1);
    expect((screen.getByTestId("devices-refresh") as HTMLButtonElement).disabled).toBe(true);
    pending.resolve(null);
    await settle();
  });

  it("a list that cannot be had says so; refresh asks again", async () => {
    let refuse = true;
    const fake = await mount({
      qor_list_devices: () => {
        if (refuse) throw "网络错误: down";
        return { devices: [device("d1")] };
      },
    });
    expect(screen.getByTestId("devices-unavailable").textContent).toBe("Device list is temporarily unavailable — try again later.");
    refuse = false;
    fireEvent.click(screen.getByTestId("devices-refresh"));
    await settle();
    expect(rows()).toHaveLength(1);
    expect(fake.namesCalled().filter((n) => n === "qor_list_devices")).toHaveLength(2);
  });

  it("shows dates in the interface language, and an unreadable one as it came", async () => {
    useLocaleStore.setState({ locale: "zh-CN", t: makeTranslator("zh-CN") });
    await mount({ qor_list_devices: { devices: [device("d2", { createdAt: "2025-01-10T09:30:00Z", lastSeenAt: "last tuesday" })] } });
    const meta = rows()[0].querySelectorAll("p")[1].textContent!;
    expect(meta).toMatch(/首次登录：2025\/01\/1\d \d\d:30/);
    expect(meta).toContain("最近活跃：last tuesday");
  });
});
