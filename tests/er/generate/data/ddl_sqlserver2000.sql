-- Project Name : DDL golden
-- Date/Time    : 2026/12/01 10:00:00
-- Author       : tester
-- RDBMS Type   : Microsoft SQL Server 2000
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
drop table dbo.[T T];

-- * RestoreFromTempTable
create table dbo.[T T] (
  [1st] INTEGER not null
  , [a.b] VARCHAR(10)
  , [名前] VARCHAR(10)
  , 名 CHAR(1)
  , [[X]]] INTEGER
  , constraint [T T_PKC] primary key ([1st])
) ;

-- 受注
-- * BackupToTempTable
drop table [ORDER];

-- * RestoreFromTempTable
create table [ORDER] (
  ORDER_ID INTEGER not null
  , CUST_ID INTEGER not null
  , CUST_CODE VARCHAR(10)
  , [order] VARCHAR(20) default 'new'
  , AMOUNT DECIMAL(12,2) default 0 not null
  , STAMP timestamp null
  , STAMP2 timestamp not null
  , FULLTEXT (order)
  , constraint ORDER_PKC primary key (ORDER_ID)
) ;

create index ORDER_IX1
  on [ORDER](CUST_ID);

create index ORDER_IX3
  on [ORDER](CUST_ID) TABLESPACE idx;

create unique index ORDER_IX4
  on [ORDER](CUST_ID desc,ORDER_ID);

create index ORDER_IX5
  on [ORDER](STAMP);

create unique index ORDER_STAMP_UX
  on [ORDER](STAMP);

alter table [ORDER] add constraint ORDER_UK
  unique ([order]) ;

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

create index T_IX1
  on S.T(A);

create index T_IX2
  on S.T(A,B);

-- 顧客マスタ
-- * BackupToTempTable
drop table [顧客];

-- * RestoreFromTempTable
create table [顧客] (
  CUST_ID INTEGER not null
  , CODE VARCHAR(10) not null
  , NAME VARCHAR(40)
  , constraint [顧客_PKC] primary key (CUST_ID)
) ;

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

alter table [ORDER]
  add constraint ORDER_FK1 foreign key (CUST_ID) references [顧客](CUST_ID)  on delete cascade;

create unique index [顧客_IX1]
  on [顧客](CODE);

alter table [ORDER]
  add constraint ORDER_FK2 foreign key (CUST_CODE) references [顧客](CODE)  on delete cascade;

alter table [ORDER]
  add constraint ORDER_FK1 foreign key (ORDER_ID) references S.T(ID);

create index T_IX3
  on S.T(B);

execute sp_addextendedproperty N'MS_Description', N'受注:It''s the order', N'USER', N'dbo', N'TABLE', N'ORDER', null, null;
execute sp_addextendedproperty N'MS_Description', N'受注ID:O''Reilly''s id', N'USER', N'dbo', N'TABLE', N'ORDER', N'COLUMN', N'ORDER_ID';
execute sp_addextendedproperty N'MS_Description', N'顧客ID', N'USER', N'dbo', N'TABLE', N'ORDER', N'COLUMN', N'CUST_ID';
execute sp_addextendedproperty N'MS_Description', N'顧客コード', N'USER', N'dbo', N'TABLE', N'ORDER', N'COLUMN', N'CUST_CODE';
execute sp_addextendedproperty N'MS_Description', N'注文', N'USER', N'dbo', N'TABLE', N'ORDER', N'COLUMN', N'order';
execute sp_addextendedproperty N'MS_Description', N'金額', N'USER', N'dbo', N'TABLE', N'ORDER', N'COLUMN', N'AMOUNT';
execute sp_addextendedproperty N'MS_Description', N'更新印', N'USER', N'dbo', N'TABLE', N'ORDER', N'COLUMN', N'STAMP';
execute sp_addextendedproperty N'MS_Description', N'作成印', N'USER', N'dbo', N'TABLE', N'ORDER', N'COLUMN', N'STAMP2';
execute sp_addextendedproperty N'MS_Description', N'全文:search', N'USER', N'dbo', N'TABLE', N'ORDER', N'COLUMN', N'FULLTEXT';

execute sp_addextendedproperty N'MS_Description', N'スキーマ表', N'USER', N'S', N'TABLE', N'T', null, null;
execute sp_addextendedproperty N'MS_Description', N'ID', N'USER', N'S', N'TABLE', N'T', N'COLUMN', N'ID';
execute sp_addextendedproperty N'MS_Description', N'A', N'USER', N'S', N'TABLE', N'T', N'COLUMN', N'A';
execute sp_addextendedproperty N'MS_Description', N'B', N'USER', N'S', N'TABLE', N'T', N'COLUMN', N'B';

execute sp_addextendedproperty N'MS_Description', N'空白表', N'USER', N'dbo', N'TABLE', N'T T', null, null;
execute sp_addextendedproperty N'MS_Description', N'名前', N'USER', N'dbo', N'TABLE', N'T T', N'COLUMN', N'名前';
execute sp_addextendedproperty N'MS_Description', N'名', N'USER', N'dbo', N'TABLE', N'T T', N'COLUMN', N'名';

execute sp_addextendedproperty N'MS_Description', N'顧客マスタ:Tom''s customers', N'USER', N'dbo', N'TABLE', N'顧客', null, null;
execute sp_addextendedproperty N'MS_Description', N'顧客ID', N'USER', N'dbo', N'TABLE', N'顧客', N'COLUMN', N'CUST_ID';
execute sp_addextendedproperty N'MS_Description', N'顧客コード', N'USER', N'dbo', N'TABLE', N'顧客', N'COLUMN', N'CODE';
execute sp_addextendedproperty N'MS_Description', N'名前', N'USER', N'dbo', N'TABLE', N'顧客', N'COLUMN', N'NAME';

execute sp_addextendedproperty N'MS_Description', N'受注ビュー:open orders', N'USER', N'dbo', N'VIEW', N'V_ORDER', null, null;
execute sp_addextendedproperty N'MS_Description', N'ORDER_ID', N'USER', N'dbo', N'VIEW', N'V_ORDER', N'COLUMN', N'ORDER_ID';
execute sp_addextendedproperty N'MS_Description', N'CUST_ID', N'USER', N'dbo', N'VIEW', N'V_ORDER', N'COLUMN', N'CUST_ID';

execute sp_addextendedproperty N'MS_Description', N'受注集計', N'USER', N'dbo', N'VIEW', N'MV_ORDER', null, null;
execute sp_addextendedproperty N'MS_Description', N'CUST_ID', N'USER', N'dbo', N'VIEW', N'MV_ORDER', N'COLUMN', N'CUST_ID';
execute sp_addextendedproperty N'MS_Description', N'N', N'USER', N'dbo', N'VIEW', N'MV_ORDER', N'COLUMN', N'N';

