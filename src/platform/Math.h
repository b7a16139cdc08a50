// Small value types for positions, rotations and screen points.
//
// The game needs only a handful of vector operations; they live here so that
// game code depends on nothing but the standard library. The engine converts
// these to its math library at the boundary.
#pragma once

#include <algorithm>
#include <cmath>

struct Vec2 {
    float x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2 a, Vec2 b) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vec3 operator*(float s, Vec3 a) { return a * s; }
    friend Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
    Vec3& operator+=(Vec3 b) { return *this = *this + b; }
    Vec3& operator-=(Vec3 b) { return *this = *this - b; }
    friend bool operator==(Vec3 a, Vec3 b) = default;

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
};

inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline float distance(Vec3 a, Vec3 b) { return length(a - b); }
inline Vec3 normalize(Vec3 a) {
    float l = length(a);
    return l > 1e-12f ? a / l : Vec3{};
}
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
inline Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vec3 moveTowards(Vec3 from, Vec3 to, float maxStep) {
    Vec3 d = to - from;
    float l = length(d);
    if (l <= maxStep || l < 1e-12f) return to;
    return from + d / l * maxStep;
}

// Unit quaternion, w first as in most physics libraries.
struct Quat {
    float w = 1, x = 0, y = 0, z = 0;

    static constexpr Quat identity() { return {}; }
    static Quat axisAngle(Vec3 axis, float radians) {
        Vec3 a = normalize(axis);
        float s = std::sin(radians * 0.5f);
        return {std::cos(radians * 0.5f), a.x * s, a.y * s, a.z * s};
    }
    // Euler angles in degrees, applied z, then x, then y (yaw last), the usual
    // order for a first-person camera.
    static Quat euler(Vec3 degrees) {
        constexpr float k = 3.14159265358979f / 180.f;
        return axisAngle({0, 1, 0}, degrees.y * k) * axisAngle({1, 0, 0}, degrees.x * k) *
               axisAngle({0, 0, 1}, degrees.z * k);
    }
    friend Quat operator*(Quat a, Quat b) {
        return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
                a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
    }
    friend Vec3 operator*(Quat q, Vec3 v) {
        Vec3 u{q.x, q.y, q.z};
        Vec3 t = cross(u, v) * 2.f;
        return v + t * q.w + cross(u, t);
    }
    Quat inverse() const { return {w, -x, -y, -z}; }
    friend bool operator==(Quat a, Quat b) = default;

    // The angles `euler` would be given to build this rotation, in degrees:
    // x (pitch) in [-90, 90], y and z in (-180, 180]. At a pitch of +-90 degrees
    // yaw and roll turn about the same axis; all of it is then read as yaw and
    // z is 0.
    Vec3 eulerAngles() const;
};

inline float dot(Quat a, Quat b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }

inline Quat normalize(Quat q) {
    const float l = std::sqrt(dot(q, q));
    if (!(l > 1e-12f) || !std::isfinite(l)) return Quat::identity();
    return {q.w / l, q.x / l, q.y / l, q.z / l};
}

// Spherical interpolation from a (t = 0) to b (t = 1) along the shorter way
// round; t is not clamped. Rotations closer than about a tenth of a degree are
// blended linearly, where the spherical formula divides by almost zero.
inline Quat slerp(Quat a, Quat b, float t) {
    float c = dot(a, b);
    if (c < 0) {  // q and -q are the same rotation; take the nearer one
        b = {-b.w, -b.x, -b.y, -b.z};
        c = -c;
    }
    float wa = 1 - t, wb = t;
    if (c < 0.9995f) {
        const float angle = std::acos(std::min(c, 1.f));
        const float s = std::sin(angle);
        wa = std::sin((1 - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    return normalize(Quat{wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z});
}

// The shortest rotation that turns direction `from` onto direction `to`.
// Opposite directions turn half way round an axis square to `from`; a zero
// direction gives the identity.
inline Quat fromToRotation(Vec3 from, Vec3 to) {
    const Vec3 a = normalize(from), b = normalize(to);
    if (dot(a, a) == 0 || dot(b, b) == 0) return Quat::identity();
    const float c = dot(a, b);
    if (c < -0.999999f) {
        Vec3 axis = cross(Vec3::right(), a);
        if (dot(axis, axis) < 1e-6f) axis = cross(Vec3::up(), a);
        return Quat::axisAngle(axis, 3.14159265358979f);
    }
    const Vec3 v = cross(a, b);
    return normalize(Quat{1 + c, v.x, v.y, v.z});
}

// The rotation whose forward (+z) is `forward` and whose up is as near `up`
// as that allows. A zero (or non-finite) forward gives the identity; an up
// that is zero or along forward leaves the roll undefined, and the result is
// then the shortest turn from +z to forward.
inline Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up()) {
    const Vec3 f = normalize(forward);
    if (!(dot(f, f) > 0.5f)) return Quat::identity();
    Vec3 r = cross(up, f);
    const float rl = length(r);
    if (!(rl > 1e-6f * std::max(length(up), 1e-30f)) || !std::isfinite(rl)) return fromToRotation(Vec3::forward(), f);
    r = r / rl;
    const Vec3 u = cross(f, r);
    // The rotation matrix has columns r, u, f; read the quaternion from it by
    // its largest component, which keeps the division well away from zero.
    const float m00 = r.x, m11 = u.y, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0) {
        const float s = std::sqrt(trace + 1) * 2;
        q = {0.25f * s, (u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1 + m00 - m11 - m22) * 2;
        q = {(u.z - f.y) / s, 0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1 + m11 - m00 - m22) * 2;
        q = {(f.x - r.z) / s, (u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s};
    } else {
        const float s = std::sqrt(1 + m22 - m00 - m11) * 2;
        q = {(r.y - u.x) / s, (f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s};
    }
    return normalize(q);
}

inline Vec3 Quat::eulerAngles() const {
    constexpr float k = 180.f / 3.14159265358979f;
    const Quat q = normalize(*this);
    // The rotation matrix entries that yaw * pitch * roll leaves readable.
    const float m12 = 2 * (q.y * q.z - q.w * q.x);
    const float m02 = 2 * (q.x * q.z + q.w * q.y);
    const float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    const float m10 = 2 * (q.x * q.y + q.w * q.z);
    const float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    const float sinPitch = std::clamp(-m12, -1.f, 1.f);
    float pitch = std::asin(sinPitch), yaw, roll;
    if (std::fabs(sinPitch) < 0.99999f) {
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    } else {
        const float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
        const float m20 = 2 * (q.x * q.z - q.w * q.y);
        pitch = sinPitch > 0 ? 3.14159265358979f / 2 : -3.14159265358979f / 2;
        yaw = std::atan2(-m20, m00);
        roll = 0;
    }
    auto wrap = [](float deg) { return deg <= -180.f ? deg + 360.f : deg; };
    return {pitch * k, wrap(yaw * k), wrap(roll * k)};
}

inline float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// Equality within a few units of float precision, scaled to the magnitude,
// for timers that count down to zero.
inline bool approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.1920929e-7f * 8.f);
}
