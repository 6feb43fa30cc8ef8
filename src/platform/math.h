// Small value types shared by the scene, the UI state and the renderer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/name.h"

namespace cp {

struct Vec2 {
  float x = 0, y = 0;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend bool operator==(Vec2, Vec2) = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend bool operator==(Vec3, Vec3) = default;
};

// The value of a hexadecimal digit, or -1 for any other character.
int HexDigit(char c);

// RGBA, each channel 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(Color, Color) = default;
  // Parses "#RRGGBB" or "#RRGGBBAA"; returns false on any other text.
  [[nodiscard]] static bool Parse(const std::string& text, Color& out);
  std::string ToHex() const;
};

// An axis-aligned rectangle in canvas units, y growing downwards.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  Vec2 Center() const { return {x + w / 2, y + h / 2}; }
  friend bool operator==(Rect, Rect) = default;
};

// A picture is referred to by its file path; the renderer loads and caches it.
struct Picture {
  Name path;  // kept once: a course shows the same few pictures in many places
  bool empty() const { return path.empty(); }
  friend bool operator==(const Picture&, const Picture&) = default;
};

// A font file; empty means the renderer's default font.
// Texts share a few fonts: the path is kept once (name.h).
struct Font {
  Name path;
  friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace cp
