#pragma once
// Answers with which a shop holds back its collection – 200 bodies in none of its forms, or a
// failure of one shop among several – and the double programmed to give them. A cache must
// come out of such a read as it went in.
#include "support/double_boutique.h"
#include "plateforme/json_ordonne.h"
#include "plateforme/traductions.h"
#include "services/data_management/helper_service.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tests {

// 200 bodies that hold none of the forms of a collection read of `cleCollection`.
inline QList<QByteArray> corpsInutilisables(const QString& cleCollection)
{
    return {QByteArrayLiteral("{}"), QByteArrayLiteral("null"),
            QByteArrayLiteral(R"({"errors":[{"code":3,"message":"Erreur"}]})"),
            QByteArrayLiteral("{\"") + cleCollection.toUtf8() + QByteArrayLiteral("\":\"x\"}"),
            QByteArrayLiteral("<html><body>Maintenance</body></html>")};
}

// One way a read can fail to bring the whole collection.
struct LectureIncomplete {
    QString nom;
    std::optional<qint64> boutique; // the shop that answers so; none: every shop
    int statut = 200;
    QByteArray corps;
    // Set: the double's own answer with its body rewritten, `statut` and `corps` unused.
    std::function<QByteArray(const QByteArray&)> retoucher{};
    // False: the read goes through, saving its usable items without pruning the cache.
    bool echoue = true;
    // The unusable items each shop's answer holds, when it goes through.
    qsizetype ecartes = 0;
};

// The one warning of a read whose answer from `boutique` held `nombre` unusable items of the
// kind `cleType` ("commun.entites.marque").
inline QString avertissementElementsEcartes(const QString& cleType, const QString& boutique, qsizetype nombre)
{
    return traduire(QStringLiteral("multiboutique.elements_inutilisables_cache_conserve"),
                    {{QStringLiteral("type"), HelperService::libelleType(cleType, 2)},
                     {QStringLiteral("boutique"), boutique},
                     {QStringLiteral("count"), static_cast<qint64>(nombre)}});
}

// The double's answer to a collection read of `cleCollection` with one unusable item more.
inline QByteArray ajouterElementInutilisable(const QString& cleCollection, const QByteArray& corps)
{
    const QVariant lu = lireJson(corps);
    Ligne reponse = lu.typeId() == qMetaTypeId<Ligne>() ? lu.value<Ligne>() : Ligne();
    QVariantList elements = reponse.valeur(cleCollection).toList();
    elements.append(QVariant::fromValue(Ligne{{QStringLiteral("id"), QStringLiteral("abc")}}));
    reponse.inserer(cleCollection, elements);
    return ecrireJson(QVariant::fromValue(reponse));
}

// Every unusable body from every shop, then, when a shop is named, the same bodies and a 500
// from that shop alone while the others answer.
inline QList<LectureIncomplete> lecturesIncompletes(const QString& cleCollection,
                                                    std::optional<qint64> boutiqueEnEchec = std::nullopt)
{
    QList<LectureIncomplete> cas;
    for (const QByteArray& corps : corpsInutilisables(cleCollection))
        cas.append({QStringLiteral("toutes les boutiques: ") + QString::fromUtf8(corps), std::nullopt, 200, corps});
    // Answers whose items are unusable, all of them or one among usable ones.
    const QByteArray cle = cleCollection.toUtf8();
    cas.append({.nom = QStringLiteral("tous les elements inutilisables"),
                .corps = "{\"" + cle + "\":[{\"id\":\"abc\"},{\"id\":0},\"x\"]}",
                .echoue = false,
                .ecartes = 3});
    cas.append({.nom = QStringLiteral("un element inutilisable parmi ceux de la boutique"),
                .retoucher = [cleCollection](const QByteArray& corps) {
                    return ajouterElementInutilisable(cleCollection, corps);
                },
                .echoue = false,
                .ecartes = 1});
    if (!boutiqueEnEchec)
        return cas;
    const QString boutique = QStringLiteral("boutique %1: ").arg(*boutiqueEnEchec);
    for (const QByteArray& corps : corpsInutilisables(cleCollection))
        cas.append({boutique + QString::fromUtf8(corps), boutiqueEnEchec, 200, corps});
    cas.append({boutique + QStringLiteral("500"), boutiqueEnEchec, 500,
                QByteArrayLiteral("<html><body>Internal Server Error</body></html>")});
    return cas;
}

// From now on the GETs of `chemin` (of the shop `idShop` only, when given) are answered as
// the case says, until the returned flag is lowered.
inline std::shared_ptr<bool> repondreAuxLectures(DoubleBoutique& boutique, const QString& chemin,
                                                 const LectureIncomplete& cas);

// From now on the GETs of `chemin` (of the shop `idShop` only, when given) answer `statut`
// with `corps`, until the returned flag is lowered.
inline std::shared_ptr<bool> repondreAuxLectures(DoubleBoutique& boutique, const QString& chemin, int statut,
                                                 const QByteArray& corps, std::optional<qint64> idShop = std::nullopt)
{
    const auto actif = std::make_shared<bool>(true);
    ReponseProgrammee reponse;
    reponse.condition = [chemin, idShop, actif](const RequeteRecue& r) {
        return *actif && r.methode == QLatin1String("GET") && r.chemin == chemin
               && (!idShop || r.parametre(QStringLiteral("id_shop")) == QString::number(*idShop));
    };
    reponse.statut = statut;
    reponse.entetes = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    reponse.corps = corps;
    reponse.fois = ReponseProgrammee::toujours;
    boutique.programmer(reponse);
    return actif;
}

inline std::shared_ptr<bool> repondreAuxLectures(DoubleBoutique& boutique, const QString& chemin,
                                                 const LectureIncomplete& cas)
{
    if (!cas.retoucher)
        return repondreAuxLectures(boutique, chemin, cas.statut, cas.corps, cas.boutique);
    const auto actif = std::make_shared<bool>(true);
    ReponseProgrammee reponse;
    reponse.condition = [chemin, idShop = cas.boutique, actif](const RequeteRecue& r) {
        return *actif && r.methode == QLatin1String("GET") && r.chemin == chemin
               && (!idShop || r.parametre(QStringLiteral("id_shop")) == QString::number(*idShop));
    };
    reponse.retoucherCorps = cas.retoucher;
    reponse.fois = ReponseProgrammee::toujours;
    boutique.programmer(reponse);
    return actif;
}

} // namespace tests
