-- Project Name : DDL golden
-- Date/Time    : 2026/12/01 10:00:00
-- Author       : tester
-- RDBMS Type   : IBM Db2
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
drop table dbo."T T";

-- * RestoreFromTempTable
create table dbo."T T" (
  "1st" INTEGER not null
  , "a.b" VARCHAR(10)
  , "名前" VARCHAR(10)
  , 名 CHAR(1)
  , "[X]" INTEGER
  , constraint "T T_PKC" primary key ("1st")
) ;

-- 受注
-- * BackupToTempTable
drop table "ORDER";

-- * RestoreFromTempTable
create table "ORDER" (
  ORDER_ID INTEGER not null
  , CUST_ID INTEGER not null
  , CUST_CODE VARCHAR(10)
  , "ORDER" VARCHAR(20) default 'new'
  , AMOUNT DECIMAL(12,2) default 0 not null
  , STAMP timestamp
  , STAMP2 timestamp not null
  , FULLTEXT (order)
  , constraint ORDER_PKC primary key (ORDER_ID)
) ;

create index ORDER_IX1
  on "ORDER"(CUST_ID);

create index ORDER_IX3
  on "ORDER"(CUST_ID) TABLESPACE idx;

create unique index ORDER_IX4
  on "ORDER"(CUST_ID desc,ORDER_ID);

create index ORDER_IX5
  on "ORDER"(STAMP);

create unique index ORDER_STAMP_UX
  on "ORDER"(STAMP);

alter table "ORDER" add constraint ORDER_UK
  unique ("ORDER") ;

-- スキーマ表
-- * BackupToTempTable
drop table S.T;

-- * RestoreFromTempTable
create table S.T (
  ID INTEGER not null
  , A VARCHAR(10)
  , B VARCHAR(10)
  , constraint T_PKC primary key (ID)
) ;

create index S.T_IX1
  on S.T(A);

create index S.T_IX2
  on S.T(A,B);

-- 顧客マスタ
-- * BackupToTempTable
drop table "顧客";

-- * RestoreFromTempTable
create table "顧客" (
  CUST_ID INTEGER not null
  , CODE VARCHAR(10) not null
  , NAME VARCHAR(40)
  , constraint "顧客_PKC" primary key (CUST_ID)
) ;

-- 受注集計
drop table MV_ORDER;

create table MV_ORDER as (
SELECT CUST_ID, COUNT(*) AS N
FROM ORDER
GROUP BY CUST_ID
)
 data initially deferred
 refresh deferred
 maintained by system
 enable query optimization
;

refresh table MV_ORDER
;

-- 受注ビュー
drop view V_ORDER;

create view V_ORDER as 
SELECT ORDER_ID, CUST_ID
FROM ORDER
;

alter table "ORDER"
  add constraint ORDER_FK1 foreign key (CUST_ID) references "顧客"(CUST_ID)  on delete cascade;

create unique index "顧客_IX1"
  on "顧客"(CODE);

alter table "ORDER"
  add constraint ORDER_FK2 foreign key (CUST_CODE) references "顧客"(CODE)  on delete cascade;

alter table "ORDER"
  add constraint ORDER_FK1 foreign key (ORDER_ID) references S.T(ID);

create index S.T_IX3
  on S.T(B);

comment on table dbo."T T" is '空白表';
comment on column dbo."T T"."1st" is '';
comment on column dbo."T T"."a.b" is '';
comment on column dbo."T T"."名前" is '名前';
comment on column dbo."T T".名 is '名';
comment on column dbo."T T"."[X]" is '';

comment on table MV_ORDER is '受注集計';
comment on column MV_ORDER.CUST_ID is 'CUST_ID';
comment on column MV_ORDER.N is 'N';

comment on table "ORDER" is '受注:It''s the order';
comment on column "ORDER".ORDER_ID is '受注ID:O''Reilly''s id';
comment on column "ORDER".CUST_ID is '顧客ID';
comment on column "ORDER".CUST_CODE is '顧客コード';
comment on column "ORDER"."ORDER" is '注文';
comment on column "ORDER".AMOUNT is '金額';
comment on column "ORDER".STAMP is '更新印';
comment on column "ORDER".STAMP2 is '作成印';
comment on column "ORDER".FULLTEXT is '全文:search';

comment on table S.T is 'スキーマ表';
comment on column S.T.ID is 'ID';
comment on column S.T.A is 'A';
comment on column S.T.B is 'B';

comment on table V_ORDER is '受注ビュー:open orders';
comment on column V_ORDER.ORDER_ID is 'ORDER_ID';
comment on column V_ORDER.CUST_ID is 'CUST_ID';

comment on table "顧客" is '顧客マスタ:Tom''s customers';
comment on column "顧客".CUST_ID is '顧客ID';
comment on column "顧客".CODE is '顧客コード';
comment on column "顧客".NAME is '名前';

