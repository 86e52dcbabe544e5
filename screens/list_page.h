// Dialog template 130, shared by the summary page and the trail progress
// list: one list box under a title painted above it.
#pragma once

inline constexpr int kListPageTemplateId = 130;
inline constexpr int kListPageListId = 1021;
