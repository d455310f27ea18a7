/*
 * Builds the sample data that write tests hand to the shop double. Two functions return resource
 * descriptions, which state how each field behaves and which methods are refused; the others
 * return one product row that fits the first description and the bytes of a small picture. Nothing
 * is shared between them: each call makes a new value, so a test may alter what it receives
 * without affecting another.
 */
#pragma once
// Small resources of the shop double for the write tests of the request frame: a product
// with required, read-only and language fields, an association and several images; a brand
// with one image. (The entity workers' tests declare the shop's full resources.)
#include "support/description_ressource.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace essai {

// Designated initialisers must follow the order in which the structure declares its members, so a
// new entry goes at its declared place. Fields that set no type or flag keep the defaults of
// ChampRessource.
inline tests::DescriptionRessource ressourceProduitsEssai()
{
    using tests::ChampRessource;
    using tests::TypeChamp;
    return tests::DescriptionRessource{
        .nom = QStringLiteral("products"),
        .singulier = QStringLiteral("product"),
        .classe = QStringLiteral("Product"),
        .champs = {ChampRessource{.nom = QStringLiteral("id_manufacturer"), .type = TypeChamp::entier},
                   ChampRessource{.nom = QStringLiteral("manufacturer_name"), .lectureSeule = true},
                   ChampRessource{.nom = QStringLiteral("quantity"), .type = TypeChamp::entier, .lectureSeule = true},
                   ChampRessource{.nom = QStringLiteral("reference")}, ChampRessource{.nom = QStringLiteral("mpn")},
                   ChampRessource{.nom = QStringLiteral("price"), .type = TypeChamp::decimal, .requis = true},
                   ChampRessource{.nom = QStringLiteral("active"), .type = TypeChamp::drapeau},
                   ChampRessource{.nom = QStringLiteral("name"), .langue = true, .requis = true},
                   ChampRessource{.nom = QStringLiteral("description"), .langue = true}},
        .associations = {{.nom = QStringLiteral("categories"),
                          .element = QStringLiteral("category"),
                          .api = QStringLiteral("categories")}},
        .images = tests::ImagesRessource::plusieurs,
    };
}

// Differs from the products on two points that tests can rely on: it takes a single image, and
// DELETE is listed among its refused methods.
inline tests::DescriptionRessource ressourceMarquesEssai()
{
    using tests::ChampRessource;
    return tests::DescriptionRessource{
        .nom = QStringLiteral("manufacturers"),
        .singulier = QStringLiteral("manufacturer"),
        .classe = QStringLiteral("Manufacturer"),
        .champs = {ChampRessource{.nom = QStringLiteral("name"), .requis = true},
                   ChampRessource{.nom = QStringLiteral("active"), .type = tests::TypeChamp::drapeau}},
        .images = tests::ImagesRessource::une,
        .methodesRefusees = {QStringLiteral("DELETE")},
    };
}

// Product 7 in shop 1 only, two languages, one category; brand 3 in every shop.
inline Ligne produitEssai()
{
    // Turns two texts into the per-language list, with ids 1 and 2: langues("Mug", "Tasse") gives
    // {1, "Mug"} and {2, "Tasse"}.
    const auto langues = [](const char* un, const char* deux) {
        return QVariantList{QVariant::fromValue(Ligne{{"id", 1}, {"value", QString::fromUtf8(un)}}),
                            QVariant::fromValue(Ligne{{"id", 2}, {"value", QString::fromUtf8(deux)}})};
    };
    // Value types are mixed on purpose of the data itself: ids and quantity are numbers, while
    // price, active and the category id are text. The price text keeps six decimals.
    return Ligne{{"id", 7},
                 {"id_manufacturer", 3},
                 {"manufacturer_name", "Maison"},
                 {"quantity", 12},
                 {"reference", "REF-7"},
                 {"mpn", "MPN-7"},
                 {"price", "19.900000"},
                 {"active", "1"},
                 {"name", langues("Mug", "Tasse")},
                 {"description", langues("<p>Beau</p>", "<p>Belle</p>")},
                 {"associations",
                  QVariant::fromValue(Ligne{{"categories", QVariantList{QVariant::fromValue(Ligne{{"id", "4"}})}}})}};
}

// A real image: a 2×2 PNG.
inline QByteArray imagePng()
{
    QImage image(2, 2, QImage::Format_RGB32);
    // A QImage built from a size has uninitialised pixels, so the fill comes before the save.
    image.fill(Qt::red);
    QByteArray octets;
    // The buffer writes straight into octets, which is declared first and therefore outlives it.
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return octets;
}

} // namespace essai
