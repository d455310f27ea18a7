#pragma once
// An image type of the shop: a named thumbnail size and the kinds of entity it applies to.
// Its cache worker reads and writes the rows of `ps_image_type` itself.
#include <QString>

struct TypeImage {
    qint64 id = 0;
    QString nom;
    qint64 width = 0;
    qint64 height = 0;
    bool categories = false;
    bool products = false;
    bool manufacturers = false;
    bool suppliers = false;
    bool stores = false;

    // "TypeImage(id: 3, nom: home_default, taille: 250x250)"
    QString toString() const;

    friend bool operator==(const TypeImage&, const TypeImage&) = default;
};
