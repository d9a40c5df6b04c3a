#pragma once

// The columns of the song list, read by the list's rows, the list box, the
// song-list panel's separators and the column header drawn into the panel's
// background image, so that all of them move together. x positions are in
// pixels from the list's left edge.
namespace qm::images
{
// The song number, the name, the length and the format.
inline constexpr int kSongListColumnCount = 4;

// The column edges: column i runs from kSongListColumnEdges[i] to
// kSongListColumnEdges[i + 1]; the panel draws a separator line on each edge
// after the first, and a row is drawn as wide as the last edge.
inline constexpr int kSongListColumnEdges[kSongListColumnCount + 1] = {0, 40, 217, 276, 365};

// Where a row's text of column i starts: one pixel right of the separator
// before it (the first column has none).
constexpr int songListColumnTextLeft(int column)
{
    return kSongListColumnEdges[column] + (column > 0 ? 1 : 0);
}

// The width of a row's text of column i, up to the column's right edge.
constexpr int songListColumnTextWidth(int column)
{
    return kSongListColumnEdges[column + 1] - songListColumnTextLeft(column);
}

// The width a row is drawn.
inline constexpr int kSongListRowWidth = kSongListColumnEdges[kSongListColumnCount];
} // namespace qm::images
