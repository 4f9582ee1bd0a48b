import { cloneElement, createContext, isValidElement, useContext, type ComponentProps, type MouseEvent, type ReactElement } from "react";
import Markdown, { RuleType, type MarkdownToJSX } from "markdown-to-jsx/react";
import { isExternalUrl, openUrl } from "../api/shell";

// A link opens in the system's browser (or mail client) and never moves the
// app's own window; links the system cannot open do nothing.
function onLinkClick(e: MouseEvent<HTMLAnchorElement>, href: string | undefined) {
  e.preventDefault();
  if (href && isExternalUrl(href)) void openUrl(href);
}

const SAFE_SCHEME = /^(https?|ircs?|mailto|xmpp)$/i;

// A target without a scheme (no colon, or the first colon after a "/", "?" or
// "#") or with a safe scheme stays; null drops it.
function safeUrl(url: string): string | null {
  const colon = url.indexOf(":");
  if (colon === -1 || /[/?#]/.test(url.slice(0, colon))) return url;
  return SAFE_SCHEME.test(url.slice(0, colon)) ? url : null;
}

// Set inside a link, where a nested link would be invalid HTML.
const InLink = createContext(false);

const Link = ({ href, children, ...p }: ComponentProps<"a">) => (
  <a {...p} href={href ?? ""} onClick={(e) => onLinkClick(e, href)} className="text-primary underline underline-offset-2">
    <InLink.Provider value={true}>{children}</InLink.Provider>
  </a>
);

// A review comes from an AI reply or an imported archive, so loading its
// images would let a stranger's server see when the user reads it. An image
// is shown as a link to its source instead: nothing is fetched until the user
// opens it in the browser. Its alt text names it, or the address itself; an
// image inside a link is only that text, and the outer link stays the target.
function ImageLink({ src, alt, title }: ComponentProps<"img">) {
  const label = alt || src;
  if (useContext(InLink)) return <>{label}</>;
  return (
    <Link href={src} title={title}>
      {label}
    </Link>
  );
}

// The style reset takes every table border and cell padding away, so a
// review's table would read as loose words. A wide table scrolls sideways
// inside the card instead of pushing it wider.
const Table = ({ children, ...p }: ComponentProps<"table">) => (
  <div className="my-2 max-w-full overflow-x-auto">
    <table {...p} className="border-collapse">
      {children}
    </table>
  </div>
);

// Rules and code backgrounds mix the text colour into the card, so they stand
// out as well on the dark card as on the light one.
const RULE = "border-foreground/20";

const overrides: MarkdownToJSX.Overrides = {
  h1: { props: { className: "mt-3 mb-2 text-lg font-bold" } },
  h2: { props: { className: "mt-3 mb-1.5 text-base font-semibold" } },
  h3: { props: { className: "mt-2 mb-1 text-sm font-semibold" } },
  p: { props: { className: "my-1.5" } },
  ul: { props: { className: "my-1.5 list-disc space-y-0.5 pl-5" } },
  ol: { props: { className: "my-1.5 list-decimal space-y-0.5 pl-5" } },
  strong: { props: { className: "font-semibold" } },
  blockquote: { props: { className: `my-2 border-l-[3px] ${RULE} py-0.5 pl-3 text-muted-foreground` } },
  hr: { props: { className: "my-3 border-border" } },
  table: Table,
  th: { props: { className: `border ${RULE} bg-foreground/5 px-2.5 py-1.5 text-left font-semibold` } },
  td: { props: { className: `border ${RULE} px-2.5 py-1.5 align-top` } },
  a: Link,
  img: ImageLink,
  // With raw HTML off, the only inputs are task-list boxes: shown, not ticked.
  input: { props: { disabled: true } },
};

const options: MarkdownToJSX.Options = {
  disableParsingRawHTML: true,
  // A leading "---" is a rule, as on GitHub, not hidden front matter.
  disableFrontmatter: true,
  forceBlock: true,
  wrapper: null,
  sanitizer: safeUrl,
  // Headings get no ids: text from a review must not name page elements.
  slugify: () => "",
  overrides,
  renderRule(next, node, _children, state) {
    if (node.type === RuleType.codeInline)
      return (
        <code key={state.key} className="rounded bg-foreground/[0.07] px-1 py-0.5 font-mono text-xs">
          {node.text}
        </code>
      );
    if (node.type === RuleType.codeBlock)
      return (
        <pre
          key={state.key}
          className={`my-2 overflow-x-auto rounded-md border ${RULE} bg-foreground/5 p-3 font-mono text-xs leading-normal [&_code]:bg-transparent [&_code]:p-0`}
        >
          <code className={node.lang ? `language-${node.lang}` : undefined}>{node.text}</code>
        </pre>
      );
    // A task list shows its boxes without bullets or indent.
    if (node.type === RuleType.unorderedList && node.items.some((item) => item[0]?.type === RuleType.gfmTask)) {
      const list = next();
      return isValidElement(list) ? cloneElement(list as ReactElement<{ className?: string }>, { className: "contains-task-list" }) : list;
    }
    return next();
  },
};

/**
 * GitHub-flavoured Markdown. Raw HTML shows as literal text, images show as
 * links to their source, and link and image targets keep only relative URLs
 * and the http, https, irc, ircs, mailto and xmpp schemes.
 */
export function MarkdownView({ content }: { content: string }) {
  return (
    <div className="text-sm leading-relaxed break-words">
      <Markdown options={options}>{content}</Markdown>
    </div>
  );
}
