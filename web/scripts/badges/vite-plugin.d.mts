import type { Plugin } from "vite";
export const BADGE_MODULE: string;
export const BADGE_SOURCE_DIR: string;
export function buildBadgeSet(dir?: string): { images: Record<string, string>; files: string[] };
export function achievementBadges(): Plugin;
