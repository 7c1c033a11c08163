// Estimates how much of a pixel lies inside an edge, from the edge's distance in pixels (negative inside) and its slope
// (0 to 1). Moving away from the centre, the edge sweeps first a parallelogram and then a corner's triangle.
float pixel_cover(float norm_edge_dist, float tangent)
{
    float c = 1.0 / sqrt(1.0 + tangent * tangent);
    float s = sqrt(1.0 - c * c);
    float d = abs(norm_edge_dist);

    float linear_height = 0.5 * c * (1.0 - tangent);
    float linear_covered = clamp(d / c, 0.0, 0.5 - tangent / 2.0);

    float ratio = s > 0.0 ? clamp(linear_height + s - d, 0.0, s) / s : 1.0;
    float triangle_covered = tangent / 2.0 * (1.0 - ratio * ratio);

    return 0.5 - sign(norm_edge_dist) * (linear_covered + triangle_covered);
}
