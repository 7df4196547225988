// The geometry algorithms, written once over two number policies:
//   D  - doubles, with Python's float semantics (the fast road);
//   Py - Python objects, every sibling reached through the module globals.
// Internal to src/tessel/geometry; other files use geometry.hpp.
#pragma once

#include "tessel/geometry/geometry.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace tessel::geom {

// Raise a Python exception of class `type` from C++.
[[noreturn]] void raise(PyObject *type, const std::string &message);
// `int(x)` of a Python float, kept as a double: Python's errors for nan and inf.
double py_int(double x);

// ---------------------------------------------------------------- node tables

// The nodes one call works on, read once for the C++ road: tag objects, a class
// per tag (equal tags share the class of their first occurrence, as `in` and
// `==` see them) and the coordinate entry of each tag.
struct Table {
    py::list tags;
    std::vector<std::size_t> cls;
    std::vector<Vec3> pts;
    bool same(std::size_t a, std::size_t b) const { return cls[a] == cls[b]; }
    py::list list(const std::vector<std::size_t> &rows) const;
};
// Builds the table for `tags` from `coords`; nullopt when the C++ road cannot
// reproduce Python exactly (coords no dict, a tag missing, an entry that is
// not three exact numbers, entries of mixed container types).
std::optional<Table> read_table(py::handle coords, const std::vector<py::object> &tags);
std::vector<py::object> items(py::handle iterable);

// ---------------------------------------------------------------- policies

struct D {
    using S = double;
    using V = Vec3;
    using NV = std::optional<Vec3>;  // _NVec's answer: nullopt stands for the int 0
    using Seq = std::vector<double>;
    using Tag = std::size_t;
    using Ctx = Table;

    static S at(const V &v, int i) { return v[i]; }
    static bool same_point(const V &a, const V &b) { return a == b; }
    static V list3(S a, S b, S c) { return {a, b, c}; }
    static V tuple3(S a, S b, S c) { return {a, b, c}; }
    static std::size_t len(const Seq &s) { return s.size(); }
    static S item(const Seq &s, std::size_t i) { return s[i]; }
    static bool eq(S a, S b) { return a == b; }
    static bool is_zero(S a) { return a == 0.0; }
    static bool negative(S a) { return a < 0.0; }
    static S square(S a) { return lumora::float_pow(a, 2.0); }
    static S root(S a) { return std::pow(a, 0.5); }
    static bool int_is_zero(S a, long long k) { return py_int(a * static_cast<double>(k)) == 0.0; }

    static V coord(const Ctx &t, Tag n) { return t.pts[n]; }
    static bool same_tag(const Ctx &t, Tag a, Tag b) { return t.same(a, b); }

    static V Vec(const V &a, const V &b);
    static V VecProduct(const V &a, const V &b);
    static S DotPrdct(const V &a, const V &b);
    static S VecSize(const V &v);
    static bool isParallel(const V &a, const V &b);
    static bool notParallel(const V &a, const V &b) { return !isParallel(a, b); }
    static NV NVec(const V &p, const V &a, const V &l);
    static bool nv_zero(const NV &n) { return !n; }
    static S nv_dot(const NV &a, const NV &b) { return DotPrdct(*a, *b); }
};

struct Py {
    using S = py::object;
    using V = py::object;
    using NV = py::object;
    using Seq = py::object;
    using Tag = py::object;
    using Ctx = py::object;

    static S at(const V &v, int i) { return v[py::int_(i)]; }
    static bool same_point(const V &a, const V &b) { return lumora::eq(a, b); }
    static V list3(S a, S b, S c);
    static V tuple3(S a, S b, S c) { return py::make_tuple(a, b, c); }
    static std::size_t len(const Seq &s) { return py::len(s); }
    static S item(const Seq &s, std::size_t i) { return s[py::int_(i)]; }
    static bool eq(const S &a, const S &b) { return lumora::eq(a, b); }
    static bool is_zero(const S &a) { return lumora::eq(a, py::int_(0)); }
    static bool negative(const S &a) { return a < py::int_(0); }
    static S square(const S &a);
    static S root(const S &a);
    static bool int_is_zero(const S &a, long long k);

    static V coord(const Ctx &coords, const Tag &n) { return coords[n]; }
    static bool same_tag(const Ctx &, const Tag &a, const Tag &b) { return lumora::eq(a, b); }

    // Siblings, through the module globals.
    static V Vec(const V &a, const V &b) { return G.get("_Vec")(a, b); }
    static V VecProduct(const V &a, const V &b) { return G.get("_VecProduct")(a, b); }
    static S DotPrdct(const V &a, const V &b) { return G.get("_DotPrdct")(a, b); }
    static S VecSize(const V &v) { return G.get("_VecSize")(v); }
    static bool isParallel(const V &a, const V &b) { return lumora::eq_true(G.get("_isParallel")(a, b)); }
    static bool notParallel(const V &a, const V &b) { return lumora::eq_false(G.get("_isParallel")(a, b)); }
    static NV NVec(const V &p, const V &a, const V &l) { return G.get("_NVec")(p, a, l); }
    static bool nv_zero(const NV &n) { return lumora::eq(n, py::int_(0)); }
    static S nv_dot(const NV &a, const NV &b) { return DotPrdct(a, b); }
};

// ---------------------------------------------------------------- vector kit

template <class K>
typename K::V k_vec(const typename K::V &p1, const typename K::V &p2) {
    return K::tuple3(K::at(p2, 0) - K::at(p1, 0), K::at(p2, 1) - K::at(p1, 1), K::at(p2, 2) - K::at(p1, 2));
}

template <class K>
typename K::V k_vec_product(const typename K::V &a, const typename K::V &b) {
    auto x = K::at(a, 1) * K::at(b, 2) - K::at(a, 2) * K::at(b, 1);
    auto y = (-K::at(a, 0)) * K::at(b, 2) + K::at(a, 2) * K::at(b, 0);
    auto z = K::at(a, 0) * K::at(b, 1) - K::at(b, 0) * K::at(a, 1);
    return K::tuple3(x, y, z);
}

template <class K>
typename K::S k_dot(const typename K::V &a, const typename K::V &b) {
    return K::at(a, 0) * K::at(b, 0) + K::at(a, 1) * K::at(b, 1) + K::at(a, 2) * K::at(b, 2);
}

template <class K>
typename K::S k_size(const typename K::V &v) {
    return K::root(K::square(K::at(v, 0)) + K::square(K::at(v, 1)) + K::square(K::at(v, 2)));
}

// Exact agreement first (same direction, or a zero vector), then a cross
// product shorter than 1e-10, an absolute bound.
template <class K>
bool k_is_parallel(const typename K::V &a, const typename K::V &b) {
    auto d = K::DotPrdct(a, b);
    if (K::eq(d, K::VecSize(a) * K::VecSize(b))) return true;
    return K::int_is_zero(K::VecSize(K::VecProduct(a, b)), 10000000000LL);
}

// The other nodes of a face lie on one side of the line t0-t1 when their
// normals from the line never point against the first one found.
template <class K, class Excluded>
bool k_is_side_line(const typename K::Ctx &ctx, const std::vector<typename K::Tag> &plate,
                    const typename K::Tag &t0, const typename K::Tag &t1, Excluded excluded) {
    std::vector<typename K::Tag> examined;
    for (const auto &n : plate)
        if (!excluded(n)) examined.push_back(n);
    auto c0 = K::coord(ctx, t0), c1 = K::coord(ctx, t1);
    auto line = K::list3(K::at(c1, 0) - K::at(c0, 0), K::at(c1, 1) - K::at(c0, 1), K::at(c1, 2) - K::at(c0, 2));
    std::optional<typename K::NV> ref;
    for (const auto &n : examined) {
        auto normal = K::NVec(K::coord(ctx, n), K::coord(ctx, t0), line);
        if (K::nv_zero(normal)) continue;
        if (!ref) {
            ref = normal;
        } else if (K::negative(K::nv_dot(*ref, normal))) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- shell test

template <class K>
struct ShellOutcome {
    Shell verdict;
    typename K::V normal{};
    std::size_t p1 = 0, p2 = 0;
};

template <class K>
ShellOutcome<K> k_is_shell(const typename K::Seq &X, const typename K::Seq &Y, const typename K::Seq &Z) {
    const std::size_t n = K::len(X);
    if (n != K::len(Y) || K::len(Z) != K::len(Y)) return {Shell::UnequalLengths};
    if (n < 3) return {Shell::TooFew};
    auto x0 = K::item(X, 0), y0 = K::item(Y, 0), z0 = K::item(Z, 0);
    auto from0 = [&](std::size_t i) {
        return K::list3(K::item(X, i) - x0, K::item(Y, i) - y0, K::item(Z, i) - z0);
    };
    auto is_null = [](const typename K::V &v) {
        return K::is_zero(K::at(v, 0)) && K::is_zero(K::at(v, 1)) && K::is_zero(K::at(v, 2));
    };

    std::size_t p1 = 1;
    while (p1 < n && K::eq(K::item(X, p1), x0) && K::eq(K::item(Y, p1), y0) && K::eq(K::item(Z, p1), z0)) ++p1;
    if (p1 == n) return {Shell::AllOnEachOther};
    const auto vec1 = from0(p1);
    // Nodes on P0 or on the line P0-P1 give no direction and need no test.
    auto on_line = [&](const typename K::V &v) { return is_null(v) || K::isParallel(vec1, v); };

    std::size_t p2 = 0;
    typename K::V vec2{};
    for (; p2 < n; ++p2) {
        vec2 = from0(p2);
        if (!on_line(vec2)) break;
    }
    if (p2 == n) return {Shell::AlongEachOther};

    auto normal = K::VecProduct(vec2, vec1);
    for (std::size_t i = 0; i < n; ++i) {
        auto v = from0(i);
        if (on_line(v)) continue;
        if (!K::isParallel(normal, K::VecProduct(v, vec1))) return {Shell::OffPlane};
    }
    return {Shell::Yes, normal, p1, p2};
}

}  // namespace tessel::geom
