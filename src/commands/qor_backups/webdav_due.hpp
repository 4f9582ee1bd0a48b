#pragma once
// When the hourly task backs up to WebDAV again: the last success is its
// only memory, since a backup made by hand or at exit counts as well.
#include <optional>
#include <string>
#include <string_view>

#include "src/core/clock.hpp"

namespace kv::qor {

inline constexpr std::chrono::seconds kWebdavBackupAge{3600};
// A last success this far ahead of the clock is taken for one written
// before the clock was set back: waiting for the clock to catch up could
// mean days without a backup.
inline constexpr std::chrono::seconds kWebdavFutureSlack{300};

// An RFC 3339 date-time with an offset ("Z" or ±HH:MM), fractions allowed.
std::optional<TimePoint> parse_rfc3339(std::string_view text);

// Due when there is no last success, when it does not read as a date-time,
// when it is an hour old or more, or when it lies more than the slack ahead
// of `now`.
bool webdav_backup_due(const std::optional<std::string>& last_success_at, TimePoint now);

}  // namespace kv::qor
