/*
 * Builds the mesh cell by cell from the origin in the plane y = 0, six unshared vertices each, and
 * computes the normals last, from the finished triangles.
 */
#include "support/gl/FacetedGrid.h"

#include <vector>

namespace gltest {

std::shared_ptr<Mesh> FacetedGrid(int columns, int rows, float edge) {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    for (int x = 0; x < columns; ++x)
        for (int z = 0; z < rows; ++z) {
            const Vector3 o{static_cast<float>(x) * edge, 0, static_cast<float>(z) * edge};
            for (Vector3 v : {o, o + Vector3{0, 0, edge}, o + Vector3{edge, 0, edge}, o,
                              o + Vector3{edge, 0, edge}, o + Vector3{edge, 0, 0}}) {
                // Taken before the vertex is added, the size is exactly the index that vertex will
                // get.
                triangles.push_back(static_cast<int>(vertices.size()));
                vertices.push_back(v);
            }
        }
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(triangles);
    mesh->RecalculateNormals();
    return mesh;
}

}  // namespace gltest
