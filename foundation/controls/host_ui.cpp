/*
 * Holds each host callback in its own atomic; a query loads the pointer once, so the null test and
 * the call use the same value even if SetHostUiQueries replaces it meanwhile.
 */
#include "foundation/controls/host_ui.h"

#include <atomic>

namespace {

std::atomic<bool (*)(LANGID*)> uiLanguageQuery{nullptr};
std::atomic<bool (*)()> visibleQuery{nullptr};

}  // namespace

void SetHostUiQueries(const HostUiQueries& queries) {
  uiLanguageQuery.store(queries.uiLanguage);
  visibleQuery.store(queries.applicationVisible);
}

bool QueryHostUiLanguage(LANGID* language) {
  bool (*query)(LANGID*) = uiLanguageQuery.load();
  return query && language && query(language);
}

bool IsHostApplicationVisible() {
  bool (*query)() = visibleQuery.load();
  return query ? query() : true;
}
