#pragma once
// The product images on disk ("p"), named by image id and fetched under the shop's digit
// folders ("/img/p/1/2/3/123-<type>.jpg").
#include "entites/produit.h"
#include "services/data_management/service_images_base.h"

#include <QList>

class ServiceImagesProduits : public ServiceImagesBase {
public:
    explicit ServiceImagesProduits(std::shared_ptr<ServiceDebug> debug);

    // The configuration's best type of product images.
    QCoro::Task<std::optional<QString>> obtenirMeilleurTypeImage() override;
    // (base URL, image id, type name) → the product layout's URL.
    HelperImages::ConstructeurUrlImage construireUrlCustom() const;

    // The file of the product's main image, downloaded from the given server (else the
    // current one) when missing; none without a main image, a server or a download.
    QCoro::Task<std::optional<QString>> lireImageProduit(std::optional<Serveur> serveur, Produit produit);
    // The file of that image id, downloaded from the current server when missing.
    QCoro::Task<std::optional<QString>> lireImageParId(qint64 idImage);
    QList<QString> lireIdsImagesProduit(const Produit& produit) const { return produit.idsImages; }

protected:
    HelperImages::ConstructeurUrlImage _constructeurUrl() const override { return construireUrlCustom(); }
};
