// The records of what floats over a sheet's cells (pictures, shapes, charts).
// Floating objects are anchored at a cell plus an offset inside it (layout
// units), so they move with the grid when sizes change; their own size is in
// pixels (96 per inch). Plain data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorv::sheet {

// How an object follows the cells: spreadsheet files store 0 as a one-cell
// anchor, 1 as a two-cell anchor and 2 as an absolute anchor.
enum class Placement : uint8_t { MoveOnly = 0, MoveAndSize = 1, Absolute = 2 };

// The format of a picture's bytes.
enum class ImageKind : uint8_t {
    Png = 0, Jpeg = 1, Gif = 2, Bmp = 3, Tiff = 4, WebP = 5, Svg = 6, Emf = 7, Wmf = 8,
    Unknown = 255,
};

// Where an object's top-left corner stands: the anchor cell and the distance
// from that cell's top-left corner in layout units (never negative).
struct ObjectAnchor {
    uint32_t row = 0;
    uint32_t col = 0;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    bool operator==(const ObjectAnchor&) const = default;
};

// One picture of a sheet.
struct SheetImage {
    uint32_t id = 0;
    std::string name;
    std::string alt_text;
    std::string macro;
    std::shared_ptr<const std::vector<uint8_t>> data;
    ImageKind kind = ImageKind::Unknown;
    ObjectAnchor anchor;
    float width = 0.0f;   // displayed size in pixels, after cropping
    float height = 0.0f;
    float rotation = 0.0f;  // degrees
    float crop_left = 0.0f;
    float crop_top = 0.0f;
    float crop_right = 0.0f;
    float crop_bottom = 0.0f;
    bool lock_aspect = true;
    Placement placement = Placement::MoveOnly;
};

// The kinds of form control a shape can carry.
enum class ControlKind : uint8_t {
    Button = 0, Checkbox = 1, Radio = 2, Combo = 3, List = 4, Spin = 5, Scroll = 6, Group = 7, Label = 8,
};

// The numeric settings of a form control; the defaults are those of a file
// that gives none.
struct FormControlProps {
    int32_t value = 0;
    int32_t min = 0;
    int32_t max = 100;
    int32_t inc = 1;
    int32_t page = 10;
    int32_t drop_lines = 8;
    uint8_t horizontal = 0;
    ControlKind kind = ControlKind::Button;
    bool operator==(const FormControlProps&) const = default;
};

// One drawing shape (rectangle, arrow, line, text box) or form control.
struct SheetShape {
    uint32_t id = 0;
    std::string name;
    std::string alt_text;
    std::string text;     // the text the shape shows, paragraphs joined by "\n"
    uint8_t kind = 0;     // 0 rectangle ... 12 line, 15 text box
    float rotation = 0.0f;  // degrees
    bool flip_h = false;
    bool flip_v = false;
    std::string macro;
    ObjectAnchor anchor;
    float width = 0.0f;   // pixels
    float height = 0.0f;
    Placement placement = Placement::MoveAndSize;
    std::optional<FormControlProps> control;
};

// The placement and naming of one chart of a sheet (its top-left anchor).
struct Chart {
    uint32_t id = 0;
    std::string name;
    std::string alt_title;  // the alternative text of the chart object
    ObjectAnchor anchor;
    float width = 0.0f;   // pixels
    float height = 0.0f;
    Placement placement = Placement::MoveAndSize;
    bool plot_visible_only = true;
};

}  // namespace zorv::sheet
