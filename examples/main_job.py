"""Hand a small model to Lumora's stored-model loaders and show what the stored model answers."""
from lumora import Gantrel

nodes = {1: [0.0, 0.0, 0.0], 2: [0.0, 0.0, 3.0], 3: [4.0, 0.0, 3.0], 4: [4.0, 0.0, 0.0]}
elements = {1: [1, 2], 2: [2, 3], 3: [3, 4]}
Gantrel.BaseData(nodes, elements)
Gantrel.DispData({1: [0.0] * 6, 2: [0.01, 0, 0, 0, 0, 0], 3: [0.01, 0, -0.002, 0, 0, 0], 4: [0.0] * 6})
Gantrel.EigenData([1], [{tag: [1.0, 0, 0, 0, 0, 0] for tag in nodes}], [39.5])

model = Gantrel._objs.BaseDataObj
print("nodes:", model.getNodeTags())
print("elements:", model.getEleTags())
for tag in model.getEleTags():
    print(f"element {tag}: nodes {model.eleNodes(tag)}")
print("displacement of node 3:", model.nodeDisp(3))
print("eigenvalues up to mode 1:", model.eigen(1))
