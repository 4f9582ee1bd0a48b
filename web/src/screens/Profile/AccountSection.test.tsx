import { afterEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { fail, installFakeBridge, type FakeBridge, type Responder } from "../../test/fakeBridge";
import { deferred, qorStatus, settle, signedOut } from "../../test/qor";
import { AccountButton } from "../../frame/AccountButton";
import { AccountSection } from "./AccountSection";

async function mount(replies: Record<string, unknown | Responder>, onAccountChange = vi.fn()) {
  const fake = installFakeBridge({ is_qor_build: true, qor_status: signedOut(), ...replies });
  render(<AccountSection onAccountChange={onAccountChange} />);
  await settle();
  return { fake, onAccountChange };
}

const input = (name: string) => document.querySelector(`input[name=${name}]`) as HTMLInputElement;
const type = (name: string, value: string) => fireEvent.change(input(name), { target: { value } });
const button = (id: string) => screen.getByTestId(id) as HTMLButtonElement;
const message = () => screen.queryByTestId("account-message");
const argsOf = (fake: FakeBridge, name: string) => fake.calls.filter((c) => c.name === name).map((c) => c.args);

afterEach(() => {
  vi.restoreAllMocks();
});

describe("AccountSection signed out", () => {
  it("registers with end-to-end encryption, shows the code, and lets verify go only once it is saved", async () => {
    const { fake } = await mount({
      qor_register: { expiresIn: 600, recoveryCode: "ABCD-EFGH-JKLM-NPQR-STUV" },
      qor_verify: null,
    });
    expect(button("register").disabled).toBe(true);
    type("email", "  ada@example.com ");
    type("password", " pw with spaces ");
    expect(button("register").disabled).toBe(false);
    fireEvent.click(button("register"));
    await settle();

    expect(argsOf(fake, "qor_register")).toEqual([{ email: "ada@example.com", password: " pw with spaces ", e2e: true }]);
    expect(message()!.textContent).toBe("Sign-up submitted — a verification code has been sent to your email.");
    expect(screen.getByTestId("recovery-code").textContent).toBe("ABCD-EFGH-JKLM-NPQR-STUV");
    expect(button("verify").disabled).toBe(true);
    fireEvent.click(screen.getByTestId("recovery-saved"));
    expect(button("verify").disabled).toBe(false);

    type("code", " 123456 ");
    fireEvent.click(button("verify"));
    await settle();
    expect(argsOf(fake, "qor_verify")).toEqual([{ email: "ada@example.com", code: "123456" }]);
    expect(message()!.textContent).toBe("Email verified — you can sign in now.");
    // The code is gone for good; the address and password stay for signing in.
    expect(screen.queryByTestId("recovery-box")).toBeNull();
    expect(screen.queryByTestId("verify-box")).toBeNull();
    expect(input("email").value).toBe("ada@example.com");
    expect(input("password").value).toBe(" pw with spaces ");
  });

  it("without end-to-end encryption there is no code and verify is ready at once", async () => {
    const { fake } = await mount({ qor_register: { expiresIn: 600, recoveryCode: null }, qor_verify: fail("API 错误 [INVALID_CODE] wrong code") });
    fireEvent.click(screen.getByTestId("e2e-choice"));
    expect(screen.getByText(/Server-side encrypted storage/)).toBeTruthy();
    type("email", "ada@example.com");
    type("password", "pw");
    fireEvent.click(button("register"));
    await settle();
    expect(argsOf(fake, "qor_register")[0].e2e).toBe(false);
    expect(screen.queryByTestId("recovery-box")).toBeNull();
    expect(button("verify").disabled).toBe(false);
    type("code", "000000");
    fireEvent.click(button("verify"));
    await settle();
    expect(message()!.textContent).toBe("API 错误 [INVALID_CODE] wrong code");
    expect(screen.getByTestId("verify-box")).toBeTruthy();
  });

  it("checks the address and the code itself, with its own texts", async () => {
    const { fake } = await mount({ qor_register: { expiresIn: 600, recoveryCode: null } });
    type("email", "ada.example.com");
    type("password", "pw");
    fireEvent.click(button("login"));
    fireEvent.click(button("register"));
    await settle();
    expect(screen.getByText("Enter a valid email address.")).toBeTruthy();
    expect(input("email").getAttribute("aria-invalid")).toBe("true");
    expect(fake.namesCalled()).not.toContain("qor_login");
    expect(fake.namesCalled()).not.toContain("qor_register");

    type("email", "ada@example.com");
    expect(screen.queryByText("Enter a valid email address.")).toBeNull();
    fireEvent.click(button("register"));
    await settle();
    fireEvent.click(button("verify"));
    await settle();
    expect(screen.getByText("Enter the verification code from the email.")).toBeTruthy();
    expect(fake.namesCalled()).not.toContain("qor_verify");
  });

  it("downloads the recovery file under its name", async () => {
    // jsdom has no object URLs: the web view's are stood in for.
    const created: Blob[] = [];
    const revoked = vi.fn();
    Object.assign(URL, {
      createObjectURL: (b: Blob) => {
        created.push(b);
        return "blob:recovery";
      },
      revokeObjectURL: revoked,
    });
    const clicked: HTMLAnchorElement[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this);
    });
    await mount({ qor_register: { expiresIn: 600, recoveryCode: "ABCD-EFGH" } });
    type("email", " ada@example.com");
    type("password", "pw");
    fireEvent.click(button("register"));
    await settle();
    fireEvent.click(button("download-recovery"));
    expect(clicked.map((a) => a.download)).toEqual(["kel-varion-recovery-code.txt"]);
    const text = await new Promise<string>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.readAsText(created[0]);
    });
    expect(text).toContain("Account: ada@example.com\nRecovery code: ABCD-EFGH\n");
    expect(created[0].type).toBe("text/plain");
    expect(revoked).toHaveBeenCalledWith("blob:recovery");
  });

  it("signs in, empties the password and shows the signed-in view", async () => {
    let status = signedOut();
    const { fake, onAccountChange } = await mount({
      qor_status: () => status,
      qor_login: () => {
        status = qorStatus({ unlocked: false });
        return null;
      },
    });
    type("email", "ada@example.com ");
    type("password", "secret");
    fireEvent.submit(input("email").form!);
    await settle();
    expect(argsOf(fake, "qor_login")).toEqual([{ email: "ada@example.com", password: "secret" }]);
    expect(screen.getByTestId("logged-in-as").textContent).toBe("Logged in as ada@example.com");
    expect(screen.getByText("Session locked — enter your password to enable cloud backup.")).toBeTruthy();
    expect(input("unlockPassword").value).toBe("");
    expect(onAccountChange).toHaveBeenCalled();
  });

  it("a failed sign-in keeps what was typed and shows the back end's text", async () => {
    await mount({ qor_login: fail("API 错误 [INVALID_CREDENTIALS] wrong password") });
    type("email", "ada@example.com");
    type("password", "nope");
    fireEvent.click(button("login"));
    await settle();
    expect(message()!.textContent).toBe("API 错误 [INVALID_CREDENTIALS] wrong password");
    expect(input("password").value).toBe("nope");
  });

  it("disables its buttons and says it is working while a call runs", async () => {
    const pending = deferred<null>();
    await mount({ qor_login: () => pending.promise });
    type("email", "ada@example.com");
    type("password", "pw");
    fireEvent.click(button("login"));
    await settle();
    expect(button("login").disabled).toBe(true);
    expect(button("register").disabled).toBe(true);
    expect(screen.getByTestId("busy-line").textContent).toBe("Working…");
    expect(screen.getByTestId("action-spinner")).toBeTruthy();
    pending.resolve(null);
    await settle();
    expect(screen.queryByTestId("busy-line")).toBeNull();
  });
});

describe("AccountSection signed in", () => {
  it("tells a failed unlock under the password field, before Sign out", async () => {
    await mount({ qor_status: qorStatus({ unlocked: false }), qor_unlock: fail("加密失败: 密码错误") });
    type("unlockPassword", "wrong");
    fireEvent.click(button("unlock"));
    await settle();
    const failure = message()!;
    expect(failure.textContent).toBe("加密失败: 密码错误");
    expect(input("unlockPassword").form!.contains(failure)).toBe(true);
    expect(failure.compareDocumentPosition(button("logout")) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  });

  it("unlocks with the password; a wrong one shows its text and keeps the field", async () => {
    let status = qorStatus({ unlocked: false });
    const { fake } = await mount({
      qor_status: () => status,
      qor_unlock: ({ password }: Record<string, unknown>) => {
        if (password !== "right") throw "加密失败: 密码错误";
        status = qorStatus();
        return null;
      },
    });
    expect(screen.getByText(/Why a password\?/)).toBeTruthy();
    type("unlockPassword", "wrong");
    fireEvent.click(button("unlock"));
    await settle();
    expect(message()!.textContent).toBe("加密失败: 密码错误");
    expect(input("unlockPassword").value).toBe("wrong");
    type("unlockPassword", "right");
    fireEvent.click(button("unlock"));
    await settle();
    expect(argsOf(fake, "qor_unlock")).toEqual([{ password: "wrong" }, { password: "right" }]);
    expect(document.querySelector("input[name=unlockPassword]")).toBeNull();
    expect(message()).toBeNull();
  });

  it("signs out; a failed sign-out shows nothing and keeps the last status", async () => {
    let status = qorStatus();
    let refuse = true;
    await mount({
      qor_status: () => status,
      qor_logout: () => {
        if (refuse) throw "网络错误: offline";
        status = signedOut();
        return null;
      },
    });
    fireEvent.click(button("logout"));
    await settle();
    expect(message()).toBeNull();
    expect(screen.getByTestId("logged-in-as")).toBeTruthy();
    refuse = false;
    fireEvent.click(button("logout"));
    await settle();
    expect(screen.queryByTestId("logged-in-as")).toBeNull();
    expect(button("register")).toBeTruthy();
  });

  it("shows the server in use, the built-in one until the status is known", async () => {
    const pending = deferred<unknown>();
    installFakeBridge({ is_qor_build: true, qor_status: () => pending.promise });
    render(<AccountSection />);
    await settle();
    expect(screen.getByTestId("server-url").textContent).toBe("https://accounts.kelvarion.invalid");
    pending.resolve(qorStatus({ serverUrl: "http://127.0.0.1:8080" }));
    await settle();
    expect(screen.getByTestId("server-url").textContent).toBe("http://127.0.0.1:8080");
  });

  it("a build without the edition shows only its note", async () => {
    await mount({ is_qor_build: false });
    expect(screen.getByTestId("account-section").textContent).toBe("Qor AccountThis edition has no Qor account features.");
  });
});

describe("AccountSection and the sidebar's account button", () => {
  async function mountWithButton(replies: Record<string, unknown | Responder>) {
    const fake = installFakeBridge({ is_qor_build: true, qor_get_profile: { nickname: null, avatar: null }, ...replies });
    render(
      <MemoryRouter>
        <AccountButton />
        <AccountSection />
      </MemoryRouter>,
    );
    await settle();
    return fake;
  }
  const accountButton = () => screen.getByTestId("account-button").textContent;

  it("the button follows a sign-in and a sign-out at once, not at its next poll", async () => {
    let status = signedOut();
    await mountWithButton({
      qor_status: () => status,
      qor_login: () => {
        status = qorStatus();
        return null;
      },
      qor_logout: () => {
        status = signedOut();
        return null;
      },
    });
    expect(accountButton()).toBe("Sign in / Sign up");
    type("email", "ada@example.com");
    type("password", "secret");
    fireEvent.click(button("login"));
    await settle();
    expect(accountButton()).toBe("Aada");
    fireEvent.click(button("logout"));
    await settle();
    expect(accountButton()).toBe("Sign in / Sign up");
  });

  // The section re-reads the status itself after an unlock, not after a
  // sign-up; every further read is the button's.
  it.each([
    ["unlock", qorStatus({ unlocked: false }), () => type("unlockPassword", "pw"), 2],
    ["register", signedOut(), () => (type("email", "ada@example.com"), type("password", "pw")), 1],
  ] as const)("after %s the button asks for the status again", async (action, status, fill, reads) => {
    const fake = await mountWithButton({ qor_status: status, qor_unlock: null, qor_register: { expiresIn: 600, recoveryCode: null } });
    const statusReads = () => fake.namesCalled().filter((n) => n === "qor_status").length;
    const before = statusReads();
    fill();
    fireEvent.click(button(action));
    await settle();
    expect(statusReads()).toBe(before + reads);
  });
});
