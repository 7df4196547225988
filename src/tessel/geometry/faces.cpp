// The faces of a convex solid element found from its node coordinates alone
// (_FindSidePlates, with the one-side test _isOutsidePlate), and the boundary
// of one face put in walking order (_SortPremeterNodes).
#include "tessel/geometry/kit.hpp"

#include <deque>
#include <functional>

namespace tessel::geom {

namespace {

// What the face algorithms need beyond the shared policies: the shell test on
// coordinate lists and set containment of tag lists, on each road.
template <class K>
struct Faces;

// On the double road, coordinates are Vec3 values in a Table and tags are positions into it; the
// shell test is the C++ is_shell, so here no is exactly the negation of yes.
template <>
struct Faces<D> {
    // yes and no are kept apart because the Python road can answer neither.
    struct ShellAnswer {
        bool yes, no;
        Vec3 normal;
    };
    static ShellAnswer isShell(const std::vector<double> &x, const std::vector<double> &y,
                               const std::vector<double> &z) {
        ShellTest r = is_shell(x, y, z);
        return {r.verdict == Shell::Yes, r.verdict != Shell::Yes, r.normal};
    }
    static Vec3 unpack3(const Vec3 &c) { return c; }
    // Each position of a must match some position of b under t.same, so an empty a is always a
    // subset; the quadratic scan suits the few nodes of one element.
    static bool subset(const Table &t, const std::vector<std::size_t> &a, const std::vector<std::size_t> &b) {
        for (std::size_t x : a) {
            bool found = false;
            for (std::size_t y : b) found = found || t.same(x, y);
            if (!found) return false;
        }
        return true;
    }
    static bool less(double a, double b) { return a < b; }
};

// On the Python road, tags and coordinates stay Python objects, and the shell test calls whatever
// _isShell the module holds at that moment.
template <>
struct Faces<Py> {
    struct ShellAnswer {
        bool yes, no;
        py::object normal;
    };
    static py::list to_list(const std::vector<py::object> &v) {
        py::list l(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) l[i] = v[i];
        return l;
    }
    static ShellAnswer isShell(const std::vector<py::object> &x, const std::vector<py::object> &y,
                               const std::vector<py::object> &z) {
        py::object r = G.get("_isShell")(to_list(x), to_list(y), to_list(z));
        std::vector<py::object> pair = items(r);
        if (pair.size() != 2) raise(PyExc_ValueError, "_isShell must answer with a pair (flag, payload)");
        // A flag equal to neither True nor False leaves both yes and no false: the face search
        // then counts the node as off the plane, and the one-side test goes on without the
        // not-a-plane message or error.
        return {lumora::eq_true(pair[0]), lumora::eq_false(pair[0]), pair[1]};
    }
    // `a, b, c = entry`
    static py::object unpack3(const py::object &c) {
        std::vector<py::object> v = items(c);
        if (v.size() != 3) raise(PyExc_ValueError, "a coordinate entry must hold exactly three values");
        return Py::list3(v[0], v[1], v[2]);
    }
    static bool subset(const py::object &, const std::vector<py::object> &a, const std::vector<py::object> &b) {
        // Python set containment: tags must be hashable, compare by Python equality, and
        // duplicates collapse, so [1, 1, 2] is inside [1, 2].
        py::set sa(to_list(a)), sb(to_list(b));
        return sa <= sb;
    }
    // Python's < on the distances, which raises for values that do not order.
    static bool less(const py::object &a, const py::object &b) { return a < b; }
};

template <class K>
using Tags = std::vector<typename K::Tag>;

// ---------------------------------------------------------------- one-side test

// True when every element node outside the face lies on one side of its plane
// (a node in the plane counts as the positive side).
template <class K>
bool k_is_outside_plate(const typename K::Ctx &ctx, const Tags<K> &ele, const Tags<K> &plate,
                        const std::function<void()> &print_not_shell) {
    // Face coordinates are kept in face order, so x[0], y[0] and z[0] below belong to the first
    // face node.
    std::vector<typename K::S> x, y, z;
    for (const auto &n : plate) x.push_back(K::at(K::coord(ctx, n), 0));
    for (const auto &n : plate) y.push_back(K::at(K::coord(ctx, n), 1));
    for (const auto &n : plate) z.push_back(K::at(K::coord(ctx, n), 2));
    // lone holds the element nodes not on the face, the only ones whose side is tested.
    Tags<K> lone;
    for (const auto &n : ele) {
        bool in_plate = false;
        for (const auto &p : plate) in_plate = in_plate || K::same_tag(ctx, n, p);
        if (!in_plate) lone.push_back(n);
    }
    auto shell = Faces<K>::isShell(x, y, z);
    // The message comes once, before the loop, and also when no lone node exists; in that case the
    // call still answers true.
    if (shell.no) print_not_shell();
    std::optional<bool> below;
    for (const auto &n : lone) {
        auto c = Faces<K>::unpack3(K::coord(ctx, n));
        // This is raised only inside the loop, so a non-plane face with no lone node passes.
        if (shell.no) raise(PyExc_ValueError, "the face nodes do not span a plane, so no side can be told");
        // a rebound _isShell may call a face of no nodes a plane
        if (x.empty()) raise(PyExc_IndexError, "list index out of range");
        // Dot product of the normal with the vector from the first face node to this node: with
        // normal (0,0,1) and the face at z = 0, a node at z = 2 gives 2 and one at z = -1 gives
        // -1, so those two split the element and the answer is false.
        auto d = K::DotPrdct(shell.normal, K::list3(K::at(c, 0) - x[0], K::at(c, 1) - y[0], K::at(c, 2) - z[0]));
        const bool neg = K::negative(d);
        // The first lone node fixes the side, and any later node on the other side ends the test
        // at once.
        if (!below) {
            below = neg;
        } else if (neg != *below) {
            return false;
        }
    }
    // The answer is also true when the element has no lone node.
    return true;
}

// ---------------------------------------------------------------- face search

template <class K>
bool has_value(const typename K::Ctx &ctx, const Tags<K> &list, const typename K::Tag &t) {
    for (const auto &x : list)
        if (K::same_tag(ctx, x, t)) return true;
    return false;
}

// Faces are planes through three element nodes, with every further node in
// that plane, that keep all other nodes on one side.
template <class K, class Outside>
std::vector<Tags<K>> k_find_side_plates(const typename K::Ctx &ctx, const Tags<K> &ele,
                                        const std::vector<Tags<K>> &combos, Outside outside) {
    // A deque, so the pruning below can rotate faces from front to back.
    std::deque<Tags<K>> plates;
    // Copied for each combination because matching nodes are appended to it.
    for (Tags<K> nodes : combos) {
        bool inside = false;
        // A combination inside a face already found is skipped: once {1,2,3,4} is a face, {1,2,4}
        // adds nothing.
        for (const auto &f : plates) inside = inside || Faces<K>::subset(ctx, nodes, f);
        if (inside) continue;
        // a rebound _combinations may hand back shorter combinations than asked for
        if (nodes.size() < 3) raise(PyExc_IndexError, "tuple index out of range");
        auto c0 = K::coord(ctx, nodes[0]), c1 = K::coord(ctx, nodes[1]), c2 = K::coord(ctx, nodes[2]);
        // Two coincident corners span no plane, so the combination yields no face.
        if (K::same_point(c0, c1) || K::same_point(c0, c2) || K::same_point(c1, c2)) continue;
        std::vector<typename K::S> xyz[3];
        std::optional<typename K::S> common[3];  // the coordinate all three share, if any
        for (int a = 0; a < 3; ++a) {
            xyz[a] = {K::at(c0, a), K::at(c1, a), K::at(c2, a)};
            // When all three corners share a coordinate, the plane is that coordinate held
            // constant: with corners at x = 0, a fourth node at x = 0 lies in it without a shell
            // test.
            if (K::eq(xyz[a][0], xyz[a][1]) && K::eq(xyz[a][0], xyz[a][2])) common[a] = xyz[a][0];
        }
        Tags<K> rest;
        for (const auto &n : ele)
            if (!has_value<K>(ctx, nodes, n)) rest.push_back(n);
        for (const auto &n4 : rest) {
            auto c4 = K::coord(ctx, n4);
            // A node that coincides with a corner is neither tested nor added to the face.
            if (K::same_point(c4, c0) || K::same_point(c4, c1) || K::same_point(c4, c2)) continue;
            bool in_plane = false;
            for (int a = 0; a < 3 && !in_plane; ++a) in_plane = common[a] && K::eq(K::at(c4, a), *common[a]);
            if (!in_plane) {
                // Otherwise the four points go to the shell test; each further node is tested with
                // the three corners only, never with nodes added before it.
                auto x = xyz[0], y = xyz[1], z = xyz[2];
                x.push_back(K::at(c4, 0));
                y.push_back(K::at(c4, 1));
                z.push_back(K::at(c4, 2));
                in_plane = Faces<K>::isShell(x, y, z).yes;
            }
            if (in_plane) nodes.push_back(n4);
        }
        // Every face is kept here whether or not it bounds the element; the one-side test runs
        // only after pruning.
        plates.push_back(std::move(nodes));
    }
    // Drop faces contained in another; each is judged once, against the faces
    // present at that moment, so of two equal faces the later one stays.
    for (std::size_t round = plates.size(); round > 0; --round) {
        Tags<K> f = std::move(plates.front());
        plates.pop_front();
        bool contained = false;
        for (const auto &g : plates) contained = contained || Faces<K>::subset(ctx, f, g);
        if (!contained) plates.push_back(std::move(f));
    }
    std::vector<Tags<K>> out;
    for (auto &f : plates)
        if (outside(f)) out.push_back(std::move(f));
    return out;
}

// ---------------------------------------------------------------- perimeter walk

template <class K>
typename K::S k_dist(const typename K::V &a, const typename K::V &b) {
    // Plain Euclidean distance between two coordinate entries.
    return K::root(K::square(K::at(a, 0) - K::at(b, 0)) + K::square(K::at(a, 1) - K::at(b, 1)) +
                   K::square(K::at(a, 2) - K::at(b, 2)));
}

template <class K>
void remove_first(const typename K::Ctx &ctx, Tags<K> &list, const typename K::Tag &t) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (K::same_tag(ctx, *it, t)) {
            list.erase(it);
            return;
        }
    // The message Python's list.remove gives for a missing item.
    raise(PyExc_ValueError, "list.remove(x): x not in list");
}

// From the first boundary node, always on to the nearest side partner not yet
// visited; the outline is closed at its start.
template <class K, class Side>
Tags<K> k_sort_perimeter(const typename K::Ctx &ctx, const Tags<K> &plate, Side side,
                         const std::function<void()> &print_stuck) {
    // Both orders of each pair are asked, and a passing pair adds both nodes, so a node counts as
    // a side node if it passes with any partner.
    Tags<K> found;
    for (const auto &n1 : plate)
        for (const auto &n2 : plate)
            if (!K::same_tag(ctx, n1, n2) && side(n1, n2)) {
                found.push_back(n1);
                found.push_back(n2);
            }
    Tags<K> sidenodes;
    // Duplicates are dropped and the order of first appearance is kept; the walk starts from the
    // first.
    for (const auto &n : found)
        if (!has_value<K>(ctx, sidenodes, n)) sidenodes.push_back(n);
    if (sidenodes.empty()) raise(PyExc_IndexError, "the face has no side: no pair of its nodes passes the side test");

    Tags<K> sorted{sidenodes.front()};
    sidenodes.erase(sidenodes.begin());
    while (!sidenodes.empty()) {
        const auto current = sorted.back();
        Tags<K> snd;
        for (const auto &t : plate)
            if (!K::same_tag(ctx, t, current) && side(current, t)) snd.push_back(t);
        std::vector<typename K::S> dis;
        for (const auto &t : snd) dis.push_back(k_dist<K>(K::coord(ctx, current), K::coord(ctx, t)));
        // Visited nodes leave the candidates; the break removes at most one entry per visited
        // node.
        for (const auto &t : sorted)
            for (std::size_t i = 0; i < snd.size(); ++i)
                if (K::same_tag(ctx, snd[i], t)) {
                    snd.erase(snd.begin() + i);
                    dis.erase(dis.begin() + i);
                    break;
                }
        // With no unvisited partner left, the walk stops after the message and the outline is
        // closed with the nodes reached so far.
        if (dis.empty()) {
            print_stuck();
            break;
        }
        std::size_t best = 0;
        // Strictly less, so among equal distances the earliest candidate wins.
        for (std::size_t i = 1; i < dis.size(); ++i)
            if (Faces<K>::less(dis[i], dis[best])) best = i;
        sorted.push_back(snd[best]);
        // The loop ends once every side node has been taken.
        remove_first<K>(ctx, sidenodes, snd[best]);
    }
    // The start is repeated at the end: a walk 1, 2, 3, 4 comes back as [1, 2, 3, 4, 1].
    sorted.push_back(sorted.front());
    return sorted;
}

// ---------------------------------------------------------------- the two roads

std::vector<std::size_t> positions(std::size_t from, std::size_t to) {
    // The indices from to to - 1, used as tags on the double road.
    std::vector<std::size_t> p;
    for (std::size_t i = from; i < to; ++i) p.push_back(i);
    return p;
}

py::list tag_list(const std::vector<py::object> &tags) { return Faces<Py>::to_list(tags); }

bool isOutsidePlate(py::object NodeCoordDict, py::object Elenodes, py::object PlateNodes) {
    std::vector<py::object> ele = items(Elenodes), plate = items(PlateNodes);
    auto print_lists = [&] { lumora::print(Elenodes, PlateNodes); };
    // The double road runs only when own("_isOutsidePlate") holds and read_table gives a table;
    // otherwise the Python road answers. Element nodes take the first positions of the table and
    // face nodes the rest.
    if (own("_isOutsidePlate")) {
        std::vector<py::object> tags = ele;
        tags.insert(tags.end(), plate.begin(), plate.end());
        if (auto t = read_table(NodeCoordDict, tags))
            return k_is_outside_plate<D>(*t, positions(0, ele.size()), positions(ele.size(), tags.size()),
                                         print_lists);
    }
    return k_is_outside_plate<Py>(NodeCoordDict, ele, plate, print_lists);
}

py::list FindSidePlates(py::object NodeCoordDict, py::object elenodes) {
    std::vector<py::object> ele = items(elenodes);
    py::list out;
    if (own("_FindSidePlates")) {
        if (auto t = read_table(NodeCoordDict, ele)) {
            const std::size_t n = ele.size();
            std::vector<std::vector<std::size_t>> combos;
            // Every index triple i < j < k, in lexicographic order.
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t j = i + 1; j < n; ++j)
                    for (std::size_t k = j + 1; k < n; ++k) combos.push_back({i, j, k});
            const auto all = positions(0, n);
            auto outside = [&](const std::vector<std::size_t> &f) {
                // The not-a-plane message prints the element list and the face as tags.
                return k_is_outside_plate<D>(*t, all, f, [&] { lumora::print(elenodes, t->list(f)); });
            };
            for (const auto &f : k_find_side_plates<D>(*t, all, combos, outside)) out.append(t->list(f));
            return out;
        }
    }
    std::vector<std::vector<py::object>> combos;
    // The Python road takes its triples and its side test from the module globals _combinations
    // and _isOutsidePlate, looked up at call time, so rebinding either one changes the result.
    for (py::handle c : G.get("_combinations")(elenodes, 3)) combos.push_back(items(c));
    auto outside = [&](const std::vector<py::object> &f) {
        return lumora::eq_true(G.get("_isOutsidePlate")(NodeCoordDict, elenodes, tag_list(f)));
    };
    for (const auto &f : k_find_side_plates<Py>(NodeCoordDict, ele, combos, outside)) out.append(tag_list(f));
    return out;
}

py::list SortPremeterNodes(py::object NodeCoordDict, py::object PlateNodes) {
    std::vector<py::object> plate = items(PlateNodes);
    auto print_stuck = [&] { lumora::print("error for dis=[]!", PlateNodes); };
    if (own("_SortPremeterNodes")) {
        if (auto t = read_table(NodeCoordDict, plate)) {
            const std::size_t n = plate.size();
            const auto rows = positions(0, n);
            // The side test is pure: each ordered pair is asked once.
            std::vector<signed char> memo(n * n, -1);
            auto side = [&](std::size_t a, std::size_t b) {
                signed char &m = memo[a * n + b];
                if (m < 0) {
                    // Nodes at either end of the candidate line are left out of its test.
                    auto excluded = [&](std::size_t x) { return t->same(x, a) || t->same(x, b); };
                    m = k_is_side_line<D>(*t, rows, a, b, excluded);
                }
                return m == 1;
            };
            return t->list(k_sort_perimeter<D>(*t, rows, side, print_stuck));
        }
    }
    auto side = [&](const py::object &a, const py::object &b) {
        py::list line;
        line.append(a);
        line.append(b);
        // Calls the module's current _isSideLine, passing the pair by keyword as TwoLineNodes.
        return lumora::eq_true(G.get("_isSideLine")(NodeCoordDict, tag_list(plate), py::arg("TwoLineNodes") = line));
    };
    return tag_list(k_sort_perimeter<Py>(NodeCoordDict, plate, side, print_stuck));
}

}  // namespace

py::object find_side_plates(py::handle NodeCoordDict, py::handle elenodes) {
    // While _FindSidePlates is the function defined here, the C++ runs directly; after a
    // rebinding, the module's new function is called instead.
    if (G.unchanged("_FindSidePlates"))
        return FindSidePlates(py::reinterpret_borrow<py::object>(NodeCoordDict),
                              py::reinterpret_borrow<py::object>(elenodes));
    return G.get("_FindSidePlates")(NodeCoordDict, elenodes);
}

py::object sort_perimeter_nodes(py::handle NodeCoordDict, py::handle PlateNodes) {
    // The same dispatch as for _FindSidePlates above.
    if (G.unchanged("_SortPremeterNodes"))
        return SortPremeterNodes(py::reinterpret_borrow<py::object>(NodeCoordDict),
                                 py::reinterpret_borrow<py::object>(PlateNodes));
    return G.get("_SortPremeterNodes")(NodeCoordDict, PlateNodes);
}

void define_faces(py::module_ &m) {
    // These are registered under the names that the Python roads look up through G, so one
    // function's Python road reaches the others, rebound or not.
    m.def("_isOutsidePlate", &isOutsidePlate, py::arg("NodeCoordDict"), py::arg("Elenodes"), py::arg("PlateNodes"));
    m.def("_FindSidePlates", &FindSidePlates, py::arg("NodeCoordDict"), py::arg("elenodes"));
    m.def("_SortPremeterNodes", &SortPremeterNodes, py::arg("NodeCoordDict"), py::arg("PlateNodes"));
}

}  // namespace tessel::geom
