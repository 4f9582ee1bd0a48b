import { useState, type MouseEvent } from "react";
import { GridColumns, GridRows } from "@visx/grid";
import { Group } from "@visx/group";
import { scaleBand, scaleLinear } from "@visx/scale";
import type { ProjectScore } from "../../api/types";
import { formatScore } from "../../lib/format";
import { useT } from "../../stores/localeStore";
import { fitLabel } from "./chartLabels";

// The chart's frame: the score axis takes 60 px of which the negative left
// margin takes back 16, and the names under the bars take 30 px. The axes are
// drawn here rather than with an axis package: theirs brings a text-measuring
// and CSS-calc stack that would weigh more than the whole chart.
const MARGIN = { top: 4, right: 8, left: -16, bottom: 0 };
const Y_AXIS_WIDTH = 60;
const X_AXIS_HEIGHT = 30;
const TICK_LENGTH = 6;
const TICK_GAP = 2;
const Y_TICKS = 5;
/** The score axis when every score is 0: ticks 0 to 4 under flat bars. */
const EMPTY_TOP = 4;
const BAR_FILL = "#4f46e5";
const BAR_RADIUS = 4;
const MAX_BAR_WIDTH = 48;
/** Share of a bar's slot left empty, half on each side. */
const SLOT_GAP = 0.2;
/** Rough width of a digit of 12 px text, so that long scores stay inside the chart. */
const DIGIT_WIDTH = 7;
/** Half the height of 12 px text: the top score label stays below the chart's top edge. */
const HALF_TEXT = 6;
const MUTED = "var(--muted-foreground)";
const GRID = { stroke: "var(--border)", strokeDasharray: "3 3" };

/** A bar whose two top corners are rounded; a bar of no height draws nothing. */
function barPath(x: number, y: number, width: number, height: number): string {
  const r = Math.max(0, Math.min(BAR_RADIUS, width / 2, height));
  const bottom = y + height;
  return (
    `M${x},${bottom}V${y + r}A${r},${r} 0 0 1 ${x + r},${y}` +
    `H${x + width - r}A${r},${r} 0 0 1 ${x + width},${y + r}V${bottom}Z`
  );
}

type Hover = { index: number; x: number; y: number };

/** One bar per project in list order, sized to the given box; nothing when there is no room. */
export function ProjectChart({ entries, width, height }: { entries: readonly ProjectScore[]; width: number; height: number }) {
  const t = useT();
  const [hover, setHover] = useState<Hover | null>(null);

  const top = Math.max(0, ...entries.map((e) => e.score)) || EMPTY_TOP;
  const y = scaleLinear<number>({ domain: [0, top], nice: Y_TICKS });
  const scoreTicks = y.ticks(Y_TICKS);
  const longest = Math.max(...scoreTicks.map((v) => String(v).length));
  const left = Math.max(Y_AXIS_WIDTH + MARGIN.left, longest * DIGIT_WIDTH + TICK_LENGTH + TICK_GAP);
  const plotWidth = width - left - MARGIN.right;
  const plotHeight = height - MARGIN.top - MARGIN.bottom - X_AXIS_HEIGHT;
  if (entries.length === 0 || plotWidth <= 0 || plotHeight <= 0) return null;

  y.range([plotHeight, 0]);
  const x = scaleBand<number>({ domain: entries.map((_, i) => i), range: [0, plotWidth] });
  const slot = x.bandwidth();
  const barWidth = Math.min(MAX_BAR_WIDTH, slot * (1 - SLOT_GAP));
  const slotX = (i: number) => x(i) ?? 0;

  const track = (index: number) => (e: MouseEvent<SVGRectElement>) => {
    const box = e.currentTarget.ownerSVGElement?.getBoundingClientRect();
    setHover({ index, x: e.clientX - (box?.left ?? 0), y: e.clientY - (box?.top ?? 0) });
  };
  const shown = hover ? entries[hover.index] : undefined;

  return (
    <div className="relative" style={{ width, height }}>
      <svg width={width} height={height}>
        <Group left={left} top={MARGIN.top}>
          <GridRows scale={y} width={plotWidth} tickValues={scoreTicks} {...GRID} />
          <GridColumns scale={x} height={plotHeight} {...GRID} />
          <line x1={plotWidth} x2={plotWidth} y2={plotHeight} {...GRID} />
          {hover && shown && <rect x={slotX(hover.index)} width={slot} height={plotHeight} fill="var(--accent)" />}
          {entries.map((e, i) => {
            const barTop = Math.min(plotHeight, y(Math.max(0, e.score)));
            const bx = slotX(i) + (slot - barWidth) / 2;
            return <path key={e.projectId} data-testid="project-bar" d={barPath(bx, barTop, barWidth, plotHeight - barTop)} fill={BAR_FILL} />;
          })}
          <g stroke={MUTED} fill={MUTED} fontSize={12}>
            <line y2={plotHeight} />
            {scoreTicks.map((v) => (
              <g key={v} transform={`translate(0,${y(v)})`}>
                <line x2={-TICK_LENGTH} />
                <text
                  x={-TICK_LENGTH - TICK_GAP}
                  y={Math.max(0, HALF_TEXT - MARGIN.top - y(v))}
                  dy="0.355em"
                  textAnchor="end"
                  stroke="none"
                >
                  {v}
                </text>
              </g>
            ))}
            <g transform={`translate(0,${plotHeight})`}>
              <line x2={plotWidth} />
              {entries.map((e, i) => (
                <g key={e.projectId} transform={`translate(${slotX(i) + slot / 2},0)`}>
                  <line y2={TICK_LENGTH} />
                  {/* The name is cut to its bar's slot; the full name is its tooltip. */}
                  <text y={TICK_LENGTH + TICK_GAP} dy={12} textAnchor="middle" stroke="none">
                    <title>{e.projectName}</title>
                    {fitLabel(e.projectName, slot - 8)}
                  </text>
                </g>
              ))}
            </g>
          </g>
          {entries.map((e, i) => (
            <rect
              key={e.projectId}
              x={slotX(i)}
              width={slot}
              height={plotHeight}
              fill="transparent"
              onMouseMove={track(i)}
              onMouseLeave={() => setHover(null)}
            />
          ))}
        </Group>
      </svg>
      {hover && shown && (
        <div
          role="tooltip"
          className="pointer-events-none absolute z-10 whitespace-nowrap p-2.5"
          style={{
            top: hover.y + 10,
            ...(hover.x < width / 2 ? { left: hover.x + 10 } : { right: width - hover.x + 10 }),
            background: "var(--card)",
            color: "var(--card-foreground)",
            border: "1px solid var(--border)",
            borderRadius: 8,
            fontSize: 12,
          }}
        >
          <p>{shown.projectName}</p>
          <p className="pt-1">
            {t("common.scoreUnit")}: {formatScore(shown.score)}
          </p>
        </div>
      )}
    </div>
  );
}
