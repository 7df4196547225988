"""Lumora: interactive plotly 3-D figures of OpenSees structural models."""
