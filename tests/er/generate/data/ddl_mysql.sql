-- Project Name : DDL golden
-- Date/Time    : 2026/12/01 10:00:00
-- Author       : tester
-- RDBMS Type   : MySQL
-- Application  : Kq:SQL Dv-4

/*
  << 注意！！ >>
  BackupToTempTable, RestoreFromTempTable疑似命令が付加されています。
  これにより、drop table, create table 後もデータが残ります。
  この機能は一時的に $$TableName のような一時テーブルを作成します。
  この機能は Kq:SQL Dv-4でのみ有効であることに注意してください。
*/

-- 空白表
-- * BackupToTempTable
drop table dbo.`T T` cascade;

-- * RestoreFromTempTable
create table dbo.`T T` (
  `1st` INT not null
  , `a.b` VARCHAR(10)
  , `名前` VARCHAR(10) comment '名前'
  , 名 CHAR(1) comment '名'
  , `[X]` INT
  , constraint `T T_PKC` primary key (`1st`)
) comment '空白表' ;

-- 受注
-- * BackupToTempTable
drop table `ORDER` cascade;

-- * RestoreFromTempTable
create table `ORDER` (
  ORDER_ID INT not null comment '受注ID:O''Reilly''s id'
  , CUST_ID INT not null comment '顧客ID'
  , CUST_CODE VARCHAR(10) comment '顧客コード'
  , `order` VARCHAR(20) default 'new' comment '注文'
  , AMOUNT DECIMAL(12,2) default 0 not null comment '金額'
  , STAMP timestamp comment '更新印'
  , STAMP2 timestamp not null comment '作成印'
  , FULLTEXT (order)
  , constraint ORDER_PKC primary key (ORDER_ID)
) comment '受注:It''s the order' ;

create index ORDER_IX1
  on `ORDER`(CUST_ID);

create index ORDER_IX3
  on `ORDER`(CUST_ID) TABLESPACE idx;

create unique index ORDER_IX4
  on `ORDER`(CUST_ID desc,ORDER_ID);

create index ORDER_IX5
  on `ORDER`(STAMP);

create unique index ORDER_STAMP_UX
  on `ORDER`(STAMP);

alter table `ORDER` add unique ORDER_UK (`order`) ;

-- スキーマ表
-- * BackupToTempTable
drop table S.T cascade;

-- * RestoreFromTempTable
create table S.T (
  ID INT not null comment 'ID'
  , A VARCHAR(10) comment 'A'
  , B VARCHAR(10) comment 'B'
  , constraint T_PKC primary key (ID)
) comment 'スキーマ表' ;

create index T_IX1
  on S.T(A);

create index T_IX2
  on S.T(A,B);

-- 顧客マスタ
-- * BackupToTempTable
drop table `顧客` cascade;

-- * RestoreFromTempTable
create table `顧客` (
  CUST_ID INT not null comment '顧客ID'
  , CODE VARCHAR(10) not null comment '顧客コード'
  , NAME VARCHAR(40) comment '名前'
  , constraint `顧客_PKC` primary key (CUST_ID)
) comment '顧客マスタ:Tom''s customers' ;

-- 受注集計
drop view MV_ORDER;

create view MV_ORDER as 
SELECT CUST_ID, COUNT(*) AS N
FROM ORDER
GROUP BY CUST_ID
;

-- 受注ビュー
drop view V_ORDER;

create view V_ORDER as 
SELECT ORDER_ID, CUST_ID
FROM ORDER
;

alter table `ORDER`
  add constraint ORDER_FK1 foreign key (CUST_ID) references `顧客`(CUST_ID)  on delete cascade;

create unique index `顧客_IX1`
  on `顧客`(CODE);

alter table `ORDER`
  add constraint ORDER_FK2 foreign key (CUST_CODE) references `顧客`(CODE)  on delete cascade;

alter table `ORDER`
  add constraint ORDER_FK1 foreign key (ORDER_ID) references S.T(ID);

create index T_IX3
  on S.T(B);

