#pragma once
// The grid file (".qor"): a complete save of a grid — data with types, subtotal rows,
// outline state, merges, colours, fonts, alignments and column widths — as versioned JSON:
//
// { "format": "tallyvane-grid", "version": 1,
//   "mergeCells": 0|4, "outlineBar": bool,
//   "columns": [ { "header", "type" (3/5/6/7/8), "format", "align", "mergeable", "hidden", "width" } ],
//   "levels":  [ { "groupCol", "back", "fore", "bold" } ],          subtotal outline levels
//   "rows":    [ { "v": [cell values] } | { "sub": level, "collapsed": bool } ],
//   "cells":   [ { "r", "c", "text"?, "back"?, "fore"?, "bold"?, "italic"?, "underline"?,
//                  "strike"?, "align"? } ],   per-cell looks (grid row numbers, 0 = header)
//   "mergeRows": [grid rows] }
// Values: integers as numbers (text beyond 2^53), amounts as exact decimal text,
// reals as numbers, dates and text as text, Null as null. Colours are "#rrggbb".
// Subtotal rows keep their texts as cell entries; what the display callback showed is
// saved as cell entries too, so a loaded grid looks as it did.

#include <QString>

namespace tv::grid {

class cGrid;

inline constexpr int GridFileVersion = 1;

bool SaveGridFile(cGrid& grid, const QString& path, QString* error = nullptr);
// Replaces the grid's content; on failure the grid is left empty and error says why.
bool LoadGridFile(cGrid& grid, const QString& path, QString* error = nullptr);

} // namespace tv::grid
