-- The columns of an older shop database, applied after the current schema (prefix ps_): the
-- columns the current schema added are dropped, those it removed are added back. In the shop
-- installer's sql_mode, as the schema itself: its tables have zero-date defaults.
SET SESSION sql_mode = '';
ALTER TABLE `ps_product`
  DROP COLUMN `low_stock_threshold`,
  DROP COLUMN `low_stock_alert`,
  DROP COLUMN `state`,
  DROP COLUMN `product_type`,
  DROP COLUMN `pack_stock_type`;
ALTER TABLE `ps_product_lang`
  DROP COLUMN `delivery_in_stock`,
  DROP COLUMN `delivery_out_stock`,
  ADD COLUMN `meta_keywords` varchar(255) DEFAULT NULL AFTER `meta_description`;
ALTER TABLE `ps_stock_available`
  DROP COLUMN `location`;
ALTER TABLE `ps_product_attribute`
  DROP COLUMN `mpn`,
  ADD COLUMN `location` varchar(255) NOT NULL DEFAULT '' AFTER `upc`,
  ADD COLUMN `quantity` int(10) NOT NULL DEFAULT '0' AFTER `location`;
ALTER TABLE `ps_category_lang`
  ADD COLUMN `meta_keywords` varchar(255) DEFAULT NULL AFTER `meta_description`;
ALTER TABLE `ps_manufacturer_lang`
  ADD COLUMN `meta_keywords` varchar(255) DEFAULT NULL AFTER `meta_description`;
ALTER TABLE `ps_supplier_lang`
  ADD COLUMN `meta_keywords` varchar(255) DEFAULT NULL AFTER `meta_description`;
ALTER TABLE `ps_feature_value`
  DROP COLUMN `position`;
ALTER TABLE `ps_stock_available`
  DROP COLUMN `physical_quantity`,
  DROP COLUMN `reserved_quantity`;
ALTER TABLE `ps_product_attribute_shop`
  DROP COLUMN `low_stock_threshold`,
  DROP COLUMN `low_stock_alert`;
