#include "kinora/steps.hpp"

#include "common/extent.hpp"

namespace kinora {
namespace {

using lumora::steal;

// One operand of `X + s * d` as a double or a long long when it is an exact float or an exact
// int of that size; anything else goes through Python's own arithmetic.
struct Num {
    enum Kind { Float, Int, Other } kind = Other;
    double f = 0;
    long long i = 0;
    explicit Num(PyObject *o) {
        if (PyFloat_CheckExact(o)) {
            kind = Float;
            f = PyFloat_AS_DOUBLE(o);
        } else if (PyLong_CheckExact(o)) {
            int overflow = 0;
            i = PyLong_AsLongLongAndOverflow(o, &overflow);
            if (!overflow) kind = Int;
        }
    }
    double as_double() const { return kind == Float ? f : double(i); }
};

// X + s * d (a new reference), with the result Python gives: an int when all three are ints,
// else a float.
PyObject *displaced(PyObject *X, PyObject *s, PyObject *d) {
    Num sn(s), dn(d), xn(X);
    if (sn.kind != Num::Other && dn.kind != Num::Other && xn.kind != Num::Other) {
        long long p, sum;
        if (sn.kind == Num::Int && dn.kind == Num::Int) {
            if (!__builtin_mul_overflow(sn.i, dn.i, &p)) {
                if (xn.kind == Num::Float) return PyFloat_FromDouble(xn.f + double(p));
                if (!__builtin_add_overflow(xn.i, p, &sum)) return PyLong_FromLongLong(sum);
            }
        } else {
            double product = sn.as_double() * dn.as_double();
            return PyFloat_FromDouble(xn.as_double() + product);
        }
    }
    py::object product = steal(PyNumber_Multiply(s, d));
    return PyNumber_Add(X, product.ptr());
}

}  // namespace

SceneBox::SceneBox(py::handle point) {
    for (int k = 0; k < 3; ++k) lo_[k] = hi_[k] = point[py::int_(k)];
}

void SceneBox::see(PyObject *const v[3]) {
    for (int k = 0; k < 3; ++k) {
        if (empty_) {
            mn_[k] = mx_[k] = v[k];
            continue;
        }
        if (lumora::py_less(v[k], mn_[k], Py_LT)) mn_[k] = v[k];
        if (lumora::py_less(v[k], mx_[k], Py_GT)) mx_[k] = v[k];
    }
    empty_ = false;
}

void SceneBox::end_step() {
    if (empty_) py::module_::import("builtins").attr("min")(py::list());
    for (int k = 0; k < 3; ++k) {
        if (lumora::py_less(mn_[k], lo_[k].ptr(), Py_LT)) lo_[k] = py::reinterpret_borrow<py::object>(mn_[k]);
        if (lumora::py_less(mx_[k], hi_[k].ptr(), Py_GT)) hi_[k] = py::reinterpret_borrow<py::object>(mx_[k]);
    }
    empty_ = true;
}

py::list SceneBox::range(int k) const {
    py::list r;
    r.append(lo_[k]);
    r.append(hi_[k]);
    return r;
}

SceneSteps::SceneSteps(py::handle coords, py::handle scale_factor, py::handle vertical_axis)
    : coords_(py::reinterpret_borrow<py::object>(coords)), scale_(py::reinterpret_borrow<py::object>(scale_factor)) {
    auto set = [&](int a, int b, int c) {
        order_[0] = a, order_[1] = b, order_[2] = c;
        reorder_ = true;
    };
    if (lumora::eq(vertical_axis, py::int_(2)))
        set(0, 2, 1);
    else if (lumora::eq(vertical_axis, py::int_(1)))
        set(2, 1, 0);
}

py::object SceneSteps::displacements(const py::object &record) const {
    if (!reorder_) return record;
    py::dict out;
    lumora::for_each_item(record, [&](py::handle tag, py::handle d) {
        py::list v(3);
        for (int k = 0; k < 3; ++k)
            PyList_SET_ITEM(v.ptr(), k, steal(PySequence_GetItem(d.ptr(), order_[k])).release().ptr());
        if (PyDict_SetItem(out.ptr(), tag.ptr(), v.ptr()) < 0) throw py::error_already_set();
    });
    return out;
}

py::dict SceneSteps::positions(const py::object &disp, SceneBox *box) const {
    py::dict out;
    lumora::for_each_item(disp, [&](py::handle tag, py::handle d) {
        py::object c = steal(PyObject_GetItem(coords_.ptr(), tag.ptr()));  // NodeCoordDict[tag], KeyError and all
        py::tuple xyz(3);
        PyObject *v[3];
        for (int k = 0; k < 3; ++k) {
            // both held: the arithmetic may run Python code that empties either sequence
            py::object X = lumora::sequence_item(c.ptr(), k), dk = lumora::sequence_item(d.ptr(), k);
            v[k] = displaced(X.ptr(), scale_.ptr(), dk.ptr());
            if (!v[k]) throw py::error_already_set();
            PyTuple_SET_ITEM(xyz.ptr(), k, v[k]);
        }
        if (PyDict_SetItem(out.ptr(), tag.ptr(), xyz.ptr()) < 0) throw py::error_already_set();
    });
    // The box reads the positions as the step's dict holds them: a tag that a mapping's items()
    // names twice counts once, at its later position, and every coordinate seen stays owned by
    // `out` until end_step().
    if (box) {
        Py_ssize_t pos = 0;
        PyObject *tag, *xyz;
        while (PyDict_Next(out.ptr(), &pos, &tag, &xyz)) {
            PyObject *const v[3] = {PyTuple_GET_ITEM(xyz, 0), PyTuple_GET_ITEM(xyz, 1), PyTuple_GET_ITEM(xyz, 2)};
            box->see(v);
        }
        box->end_step();
    }
    return out;
}

}  // namespace kinora
