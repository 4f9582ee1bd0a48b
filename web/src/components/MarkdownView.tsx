import type { MouseEvent } from "react";
import ReactMarkdown, { defaultUrlTransform, type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { isExternalUrl, openUrl } from "../api/shell";

// A link opens in the system's browser (or mail client) and never moves the
// app's own window; links the system cannot open do nothing.
function onLinkClick(e: MouseEvent<HTMLAnchorElement>, href: string | undefined) {
  e.preventDefault();
  if (href && isExternalUrl(href)) void openUrl(href);
}

const components: Components = {
  h1: ({ node: _n, ...p }) => <h1 className="mt-3 mb-2 text-lg font-bold" {...p} />,
  h2: ({ node: _n, ...p }) => <h2 className="mt-3 mb-1.5 text-base font-semibold" {...p} />,
  h3: ({ node: _n, ...p }) => <h3 className="mt-2 mb-1 text-sm font-semibold" {...p} />,
  p: ({ node: _n, ...p }) => <p className="my-1.5" {...p} />,
  ul: ({ node: _n, ...p }) => <ul className="my-1.5 list-disc space-y-0.5 pl-5" {...p} />,
  ol: ({ node: _n, ...p }) => <ol className="my-1.5 list-decimal space-y-0.5 pl-5" {...p} />,
  strong: ({ node: _n, ...p }) => <strong className="font-semibold" {...p} />,
  blockquote: ({ node: _n, ...p }) => (
    <blockquote className="my-1.5 border-l-2 border-border pl-3 text-muted-foreground" {...p} />
  ),
  code: ({ node: _n, className, ...p }) =>
    className ? (
      <code className={className} {...p} />
    ) : (
      <code className="rounded bg-muted px-1 py-0.5 font-mono text-xs" {...p} />
    ),
  pre: ({ node: _n, ...p }) => (
    <pre className="my-2 overflow-x-auto rounded-md bg-muted p-3 font-mono text-xs [&_code]:bg-transparent [&_code]:p-0" {...p} />
  ),
  hr: ({ node: _n, ...p }) => <hr className="my-3 border-border" {...p} />,
  a: ({ node: _n, href, ...p }) => (
    <a href={href} onClick={(e) => onLinkClick(e, href)} className="text-primary underline underline-offset-2" {...p} />
  ),
};

/**
 * GitHub-flavoured Markdown. Raw HTML shows as literal text, and link and
 * image targets keep only relative URLs and the http, https, irc, ircs,
 * mailto and xmpp schemes.
 */
export function MarkdownView({ content }: { content: string }) {
  return (
    <div className="text-sm leading-relaxed break-words">
      <ReactMarkdown remarkPlugins={[remarkGfm]} urlTransform={defaultUrlTransform} components={components}>
        {content}
      </ReactMarkdown>
    </div>
  );
}
