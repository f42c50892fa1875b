// Joining collinear lines ("sp"): of every group of selected lines lying on one
// infinite line (within a tolerance tied to the drawing units) one line is
// stretched over the two end points farthest apart and the others are erased.
#pragma once

#include <map>
#include <vector>

#include "cad/db/geometry.h"
#include "cad/db/object_id.h"

// An infinite line in the XY plane through two points.
class CTorPrimka2d {
public:
    CTorPrimka2d(const cad::db::Point3d& a, const cad::db::Point3d& b);
    // The distance of a point (its X and Y) from the line.
    double Vzdalenost(const cad::db::Point3d& bod) const;

private:
    cad::db::Point3d bod_;
    cad::db::Vector3d smer_;  // unit, Z = 0
};

// A selected line: the infinite line through it, the entity, its end points
// (X and Y) and the tolerance it is compared with.
class CTorLine : private CTorPrimka2d {
public:
    CTorLine(cad::db::ObjectId id, const cad::db::Point3d& zacatek, const cad::db::Point3d& konec, double tolerance);

    // Both end points of the other line lie on this infinite line within this line's tolerance.
    bool JeKolinearni(const CTorLine& jina) const;

    cad::db::ObjectId id;
    cad::db::Point3d zacatek;
    cad::db::Point3d konec;
    double tolerance;
};

// Groups of collinear lines: the index of a group's first line maps to its lines'
// indices (the first line, then the joined ones in index order). A line already
// placed is still compared, so it may belong to two groups. Found through an index
// by direction and offset (short lines by start point in a grid); the result equals
// SeskupKolinearniPoParech's.
std::map<std::size_t, std::vector<std::size_t>> SeskupKolinearni(const std::vector<CTorLine>& usecky);

// The same groups found by comparing every pair: the rule itself, quadratic, kept
// as the reference the index is checked against.
std::map<std::size_t, std::vector<std::size_t>> SeskupKolinearniPoParech(const std::vector<CTorLine>& usecky);

// The two points farthest apart (the first pair met with a strictly greater
// distance wins). The points must not be empty.
std::pair<cad::db::Point3d, cad::db::Point3d> NejvzdalenejsiBody(const std::vector<cad::db::Point3d>& body);

// The command "sp".
void PrikazSpojUsecky();
