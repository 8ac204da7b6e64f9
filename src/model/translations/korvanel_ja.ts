<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="ru">
<context>
    <name>Localizable</name>
    <message>
        <source>%lld из 200 слов</source>
        <translation>%lld / 200 語</translation>
    </message>
    <message>
        <source>%lld к повторению</source>
        <translation>復習 %lld</translation>
    </message>
    <message>
        <source>%lld карточек</source>
        <translation>%lld 枚のカード</translation>
    </message>
    <message>
        <source>%lld мин</source>
        <translation>%lld 分</translation>
    </message>
    <message>
        <source>%lld новых</source>
        <translation>新規 %lld</translation>
    </message>
    <message>
        <source>%lld с</source>
        <translation>%lld 秒</translation>
    </message>
    <message>
        <source>%lld сегодня</source>
        <translation>今日 %lld 枚</translation>
    </message>
    <message>
        <source>%lld сегодня · %lld мин</source>
        <translation>今日 %lld 枚 · %lld 分</translation>
    </message>
    <message>
        <source>API-токен</source>
        <translation>APIトークン</translation>
    </message>
    <message>
        <source>OCR экрана</source>
        <translation>画面OCR</translation>
    </message>
    <message>
        <source>Авто OCR</source>
        <translation>自動OCR</translation>
    </message>
    <message>
        <source>Автоматически</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Активность</source>
        <translation>アクティビティ</translation>
    </message>
    <message>
        <source>Архив повреждён: контрольная сумма не совпадает.</source>
        <translation>アーカイブが破損しています: チェックサムが一致しません。</translation>
    </message>
    <message>
        <source>Аудио</source>
        <translation>オーディオ</translation>
    </message>
    <message>
        <source>Аудио из контекста</source>
        <translation>文脈の音声</translation>
    </message>
    <message>
        <source>Библиотека</source>
        <translation>ライブラリ</translation>
    </message>
    <message>
        <source>Буфер обмена</source>
        <translation>クリップボード</translation>
    </message>
    <message>
        <source>Быстрое добавление</source>
        <translation>クイック追加</translation>
    </message>
    <message>
        <source>В архиве не найдены страницы манги.</source>
        <translation>アーカイブにマンガのページが見つかりません。</translation>
    </message>
    <message>
        <source>В буфере обмена нет текста. Скопируйте слово или фразу.</source>
        <translation>クリップボードにテキストがありません。単語かフレーズをコピーしてください。</translation>
    </message>
    <message>
        <source>В других колодах</source>
        <translation>他のデッキにあり</translation>
    </message>
    <message>
        <source>В книге не найден читаемый текст.</source>
        <translation>本に読み取れるテキストが見つかりません。</translation>
    </message>
    <message>
        <source>В колоде пока нет карточек</source>
        <translation>このデッキにはまだカードがありません</translation>
    </message>
    <message>
        <source>В колоду по умолчанию</source>
        <translation>既定のデッキへ</translation>
    </message>
    <message>
        <source>В повторения</source>
        <translation>復習に追加</translation>
    </message>
    <message>
        <source>В словаре ничего не найдено.</source>
        <translation>辞書に見つかりませんでした。</translation>
    </message>
    <message>
        <source>В файле не найдено субтитров.</source>
        <translation>ファイルに字幕が見つかりませんでした。</translation>
    </message>
    <message>
        <source>Ваш ответ</source>
        <translation>あなたの答え</translation>
    </message>
    <message>
        <source>Ваш целевой уровень — %@. Попробуйте японский интерфейс без фуриганы, чтобы больше опираться на чтение.</source>
        <translation>目標レベルは%@です。ふりがななしの日本語インターフェースで、もっと読む力に頼ってみましょう。</translation>
    </message>
    <message>
        <source>Введите японское слово или фразу.</source>
        <translation>日本語の単語かフレーズを入力してください。</translation>
    </message>
    <message>
        <source>Ввод вручную</source>
        <translation>手入力</translation>
    </message>
    <message>
        <source>Верно</source>
        <translation>正解です</translation>
    </message>
    <message>
        <source>Вернуться к результатам поиска</source>
        <translation>検索結果に戻る</translation>
    </message>
    <message>
        <source>Вертикальная прокрутка</source>
        <translation>縦スクロール</translation>
    </message>
    <message>
        <source>Видео</source>
        <translation>動画</translation>
    </message>
    <message>
        <source>Видео не выбрано</source>
        <translation>動画が選択されていません</translation>
    </message>
    <message>
        <source>Видео-пример</source>
        <translation>動画の例</translation>
    </message>
    <message>
        <source>Видео-примеры и аудио из контекста</source>
        <translation>動画の例文と文脈の音声</translation>
    </message>
    <message>
        <source>Включено</source>
        <translation>オン</translation>
    </message>
    <message>
        <source>Включить звук</source>
        <translation>ミュート解除</translation>
    </message>
    <message>
        <source>Включить режим погружения</source>
        <translation>イマージョンモードをオンにする</translation>
    </message>
    <message>
        <source>Во весь экран</source>
        <translation>全画面表示</translation>
    </message>
    <message>
        <source>Возобновить повторения</source>
        <translation>復習を再開</translation>
    </message>
    <message>
        <source>Войти</source>
        <translation>ログイン</translation>
    </message>
    <message>
        <source>Воспроизвести</source>
        <translation>再生</translation>
    </message>
    <message>
        <source>Вперёд на 5 секунд</source>
        <translation>5秒進む</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>時間</translation>
    </message>
    <message>
        <source>Все колоды</source>
        <translation>すべてのデッキ</translation>
    </message>
    <message>
        <source>Все системы</source>
        <translation>すべての文字</translation>
    </message>
    <message>
        <source>Все слова</source>
        <translation>すべての単語</translation>
    </message>
    <message>
        <source>Все уровни</source>
        <translation>すべてのレベル</translation>
    </message>
    <message>
        <source>Все файлы (*)</source>
        <translation>すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Всего карточек</source>
        <translation>カード総数</translation>
    </message>
    <message>
        <source>Входим…</source>
        <translation>ログイン中…</translation>
    </message>
    <message>
        <source>Выберите другую колоду для переноса.</source>
        <translation>カードの移動先には別のデッキを選んでください。</translation>
    </message>
    <message>
        <source>Выберите колоду</source>
        <translation>デッキを選択</translation>
    </message>
    <message>
        <source>Выберите колоду для новой карточки.</source>
        <translation>新しいカードのデッキを選んでください。</translation>
    </message>
    <message>
        <source>Выберите колоду по умолчанию в настройках.</source>
        <translation>設定で既定のデッキを選んでください。</translation>
    </message>
    <message>
        <source>Выберите реплику до 400 символов.</source>
        <translation>400文字までのセリフを選んでください。</translation>
    </message>
    <message>
        <source>Выбрано: %lld</source>
        <translation>選択中: %lld</translation>
    </message>
    <message>
        <source>Выбрать карточки</source>
        <translation>カードを選択</translation>
    </message>
    <message>
        <source>Выбрать обложку</source>
        <translation>カバーを選択</translation>
    </message>
    <message>
        <source>Выделение</source>
        <translation>選択テキスト</translation>
    </message>
    <message>
        <source>Выделить всё</source>
        <translation>すべてを選択</translation>
    </message>
    <message>
        <source>Выйти</source>
        <translation>ログアウト</translation>
    </message>
    <message>
        <source>Выйти из полноэкранного режима</source>
        <translation>全画面表示を終了</translation>
    </message>
    <message>
        <source>Выключено</source>
        <translation>オフ</translation>
    </message>
    <message>
        <source>Выключить звук</source>
        <translation>ミュート</translation>
    </message>
    <message>
        <source>Глобальное сочетание клавиш</source>
        <translation>グローバルショートカット</translation>
    </message>
    <message>
        <source>Горячая клавиша обновлена.</source>
        <translation>ホットキーを更新しました。</translation>
    </message>
    <message>
        <source>Готово.</source>
        <translation>準備完了。</translation>
    </message>
    <message>
        <source>Грамматика</source>
        <translation>文法</translation>
    </message>
    <message>
        <source>Грамматика по этому запросу</source>
        <translation>この検索に関する文法</translation>
    </message>
    <message>
        <source>Громкость видео</source>
        <translation>動画の音量</translation>
    </message>
    <message>
        <source>Громкость видео-примеров в карточках и сохранённого аудио из контекста.</source>
        <translation>カードの動画例文と保存した文脈音声の音量。</translation>
    </message>
    <message>
        <source>Данные синхронизированы.</source>
        <translation>データを同期しました。</translation>
    </message>
    <message>
        <source>Дашборд</source>
        <translation>ダッシュボード</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>追加</translation>
    </message>
    <message>
        <source>Добавить в колоду</source>
        <translation>デッキに追加</translation>
    </message>
    <message>
        <source>Добавить в колоду по умолчанию</source>
        <translation>既定のデッキに追加</translation>
    </message>
    <message>
        <source>Добавить видео</source>
        <translation>動画を追加</translation>
    </message>
    <message>
        <source>Добавить карточку</source>
        <translation>カードを追加</translation>
    </message>
    <message>
        <source>Добавить книгу</source>
        <translation>本を追加</translation>
    </message>
    <message>
        <source>Добавить мангу</source>
        <translation>マンガを追加</translation>
    </message>
    <message>
        <source>Добавить слова списком</source>
        <translation>単語をまとめて追加</translation>
    </message>
    <message>
        <source>Добавление…</source>
        <translation>追加中…</translation>
    </message>
    <message>
        <source>Добавлено: %lld</source>
        <translation>追加: %lld</translation>
    </message>
    <message>
        <source>Добавьте CBZ или ZIP со страницами манги. Читайте и нажимайте распознанные слова, чтобы добавить их в колоду.</source>
        <translation>マンガのページを含む CBZ または ZIP を追加してください。読みながら認識された単語をクリックしてデッキに追加できます。</translation>
    </message>
    <message>
        <source>Добавьте EPUB или TXT. Книги сохранятся локально; чтение продолжится с того места, где вы остановились.</source>
        <translation>EPUB または TXT を追加してください。本はローカルに保存され、前回の続きから読めます。</translation>
    </message>
    <message>
        <source>Добавьте видеофайлы. Они сохранятся локально вместе с субтитрами и позицией просмотра.</source>
        <translation>動画ファイルを追加してください。字幕や再生位置と一緒にローカルに保存されます。</translation>
    </message>
    <message>
        <source>Добавьте слова в эту колоду, чтобы они появились здесь.</source>
        <translation>このデッキに単語を追加すると、ここに表示されます。</translation>
    </message>
    <message>
        <source>Добро пожаловать в Korvanel</source>
        <translation>Korvanel へようこそ</translation>
    </message>
    <message>
        <source>Дождитесь завершения текущей операции.</source>
        <translation>現在の処理が終わるまでお待ちください。</translation>
    </message>
    <message>
        <source>Доступ к экранному распознаванию и его автоматическому обновлению.</source>
        <translation>画面認識とその自動更新へのアクセス。</translation>
    </message>
    <message>
        <source>Другие совпадения</source>
        <translation>その他の候補</translation>
    </message>
    <message>
        <source>Ещё не открыто</source>
        <translation>未読</translation>
    </message>
    <message>
        <source>Желаемое усвоение, %</source>
        <translation>目標定着率（%）</translation>
    </message>
    <message>
        <source>За 30 дней: %@</source>
        <translation>30日間: %@</translation>
    </message>
    <message>
        <source>За 7 дней: %@</source>
        <translation>7日間: %@</translation>
    </message>
    <message>
        <source>Завершить выбор</source>
        <translation>選択を終了</translation>
    </message>
    <message>
        <source>Загрузите SRT или VTT</source>
        <translation>SRT または VTT を読み込んでください</translation>
    </message>
    <message>
        <source>Загрузить субтитры…</source>
        <translation>字幕を読み込む…</translation>
    </message>
    <message>
        <source>Закат</source>
        <translation>夕焼け</translation>
    </message>
    <message>
        <source>Закладка страницы</source>
        <translation>ページをブックマーク</translation>
    </message>
    <message>
        <source>Закладки</source>
        <translation>ブックマーク</translation>
    </message>
    <message>
        <source>Закладок пока нет</source>
        <translation>ブックマークはまだありません</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Закрыть карточку</source>
        <translation>カードを閉じる</translation>
    </message>
    <message>
        <source>Закрыть сообщение</source>
        <translation>メッセージを閉じる</translation>
    </message>
    <message>
        <source>Заменить субтитры…</source>
        <translation>字幕を置き換える…</translation>
    </message>
    <message>
        <source>Заметка</source>
        <translation>メモ</translation>
    </message>
    <message>
        <source>Зарегистрироваться</source>
        <translation>新規登録</translation>
    </message>
    <message>
        <source>Зима</source>
        <translation>冬</translation>
    </message>
    <message>
        <source>Значения и примеры</source>
        <translation>意味と例文</translation>
    </message>
    <message>
        <source>Знаю</source>
        <translation>わかる</translation>
    </message>
    <message>
        <source>Из буфера обмена</source>
        <translation>クリップボードから</translation>
    </message>
    <message>
        <source>Измените поиск или фильтры.</source>
        <translation>検索またはフィルターを変更してください。</translation>
    </message>
    <message>
        <source>Изображение</source>
        <translation>画像</translation>
    </message>
    <message>
        <source>Изображение реплики повреждено или слишком велико.</source>
        <translation>吹き出しの画像が破損しているか、大きすぎます。</translation>
    </message>
    <message>
        <source>Изображения</source>
        <translation>画像</translation>
    </message>
    <message>
        <source>Изучается</source>
        <translation>学習中</translation>
    </message>
    <message>
        <source>Изучено</source>
        <translation>習得済み</translation>
    </message>
    <message>
        <source>Изучено грамматических пунктов</source>
        <translation>習得した文法項目</translation>
    </message>
    <message>
        <source>Изучено слов</source>
        <translation>習得した単語</translation>
    </message>
    <message>
        <source>Импортировать настройки</source>
        <translation>設定をインポート</translation>
    </message>
    <message>
        <source>Имя и описание</source>
        <translation>名前と説明</translation>
    </message>
    <message>
        <source>Ищу</source>
        <translation>検索中</translation>
    </message>
    <message>
        <source>К повторению</source>
        <translation>復習待ち</translation>
    </message>
    <message>
        <source>Кандзи</source>
        <translation>漢字</translation>
    </message>
    <message>
        <source>Кандзи, кана, ромадзи или русское слово — найдите нужное слово и сразу добавьте его в повторения.</source>
        <translation>漢字、かな、ローマ字、またはロシア語で単語を探して、すぐに復習に追加できます。</translation>
    </message>
    <message>
        <source>Карточка</source>
        <translation>カード</translation>
    </message>
    <message>
        <source>Карточка и её прогресс SRS будут удалены. Это действие нельзя отменить.</source>
        <translation>カードとSRSの進捗が削除されます。この操作は元に戻せません。</translation>
    </message>
    <message>
        <source>Карточки готовы к повторению.</source>
        <translation>カードの復習準備ができました。</translation>
    </message>
    <message>
        <source>Катакана</source>
        <translation>カタカナ</translation>
    </message>
    <message>
        <source>Классика</source>
        <translation>クラシック</translation>
    </message>
    <message>
        <source>Книга</source>
        <translation>本</translation>
    </message>
    <message>
        <source>Книга слишком велика для текстового ридера.</source>
        <translation>本が大きすぎてテキストリーダーで開けません。</translation>
    </message>
    <message>
        <source>Книги</source>
        <translation>本</translation>
    </message>
    <message>
        <source>Колода</source>
        <translation>デッキ</translation>
    </message>
    <message>
        <source>Колода «%@» пуста. Будет удалена только колода.</source>
        <translation>デッキ「%@」は空です。デッキだけが削除されます。</translation>
    </message>
    <message>
        <source>Колода «%@» содержит %lld карточек. Удаление колоды вместе с карточками и их прогрессом SRS нельзя отменить.</source>
        <translation>デッキ「%@」には%lld枚のカードがあります。カードとSRSの進捗ごとデッキを削除すると元に戻せません。</translation>
    </message>
    <message>
        <source>Колода не пуста. Выберите, что сделать с карточками.</source>
        <translation>デッキは空ではありません。カードの扱いを選んでください。</translation>
    </message>
    <message>
        <source>Колода по умолчанию</source>
        <translation>デフォルトのデッキ</translation>
    </message>
    <message>
        <source>Колода по умолчанию обновлена.</source>
        <translation>デフォルトのデッキを更新しました。</translation>
    </message>
    <message>
        <source>Колода удалена.</source>
        <translation>デッキを削除しました。</translation>
    </message>
    <message>
        <source>Колоду по умолчанию нельзя удалить.</source>
        <translation>デフォルトのデッキは削除できません。</translation>
    </message>
    <message>
        <source>Колоды</source>
        <translation>デッキ</translation>
    </message>
    <message>
        <source>Колоды обновлены.</source>
        <translation>デッキを更新しました。</translation>
    </message>
    <message>
        <source>Контекст</source>
        <translation>文脈</translation>
    </message>
    <message>
        <source>Конфигурация</source>
        <translation>構成</translation>
    </message>
    <message>
        <source>Конфигурация импортирована</source>
        <translation>設定を読み込みました</translation>
    </message>
    <message>
        <source>Конфигурация экспортирована</source>
        <translation>設定を書き出しました</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>コピー</translation>
    </message>
    <message>
        <source>Куда добавлять слова при быстром сохранении из поиска.</source>
        <translation>検索からクイック保存した単語の追加先。</translation>
    </message>
    <message>
        <source>Лицевая сторона</source>
        <translation>表面</translation>
    </message>
    <message>
        <source>Личные колоды</source>
        <translation>マイデッキ</translation>
    </message>
    <message>
        <source>Логотип Korvanel</source>
        <translation>Korvanel のロゴ</translation>
    </message>
    <message>
        <source>Локальная копия и прогресс будут удалены. Исходный файл останется на месте.</source>
        <translation>ローカルのコピーと進捗が削除されます。元のファイルはそのまま残ります。</translation>
    </message>
    <message>
        <source>Лучший результат</source>
        <translation>最高記録</translation>
    </message>
    <message>
        <source>Майнинг</source>
        <translation>マイニング</translation>
    </message>
    <message>
        <source>Майнинг манги</source>
        <translation>マンガのマイニング</translation>
    </message>
    <message>
        <source>Манга</source>
        <translation>マンガ</translation>
    </message>
    <message>
        <source>Матча</source>
        <translation>抹茶</translation>
    </message>
    <message>
        <source>Музыка</source>
        <translation>音楽</translation>
    </message>
    <message>
        <source>На карточку</source>
        <translation>カードあたり</translation>
    </message>
    <message>
        <source>На сегодня очередь выполнена.</source>
        <translation>今日のキューは完了しました。</translation>
    </message>
    <message>
        <source>Над кандзи</source>
        <translation>漢字の上</translation>
    </message>
    <message>
        <source>Над кандзи, слева</source>
        <translation>漢字の上（左寄せ）</translation>
    </message>
    <message>
        <source>Нажмите обновить, чтобы проверить очередь на Korvanel.</source>
        <translation>更新を押して Korvanel のキューを確認してください。</translation>
    </message>
    <message>
        <source>Нажмите подсвеченное слово или выделите реплику мышью. Текст можно исправить перед поиском.</source>
        <translation>ハイライトされた単語をクリックするか、マウスで吹き出しを選択してください。検索前にテキストを修正できます。</translation>
    </message>
    <message>
        <source>Нажмите сочетание…</source>
        <translation>ショートカットを押してください…</translation>
    </message>
    <message>
        <source>Назад на 5 секунд</source>
        <translation>5秒戻る</translation>
    </message>
    <message>
        <source>Название колоды</source>
        <translation>デッキ名</translation>
    </message>
    <message>
        <source>Название новой колоды</source>
        <translation>新しいデッキ名</translation>
    </message>
    <message>
        <source>Найдено</source>
        <translation>見つかった件数</translation>
    </message>
    <message>
        <source>Найти</source>
        <translation>検索</translation>
    </message>
    <message>
        <source>Найти слова из скопированного текста.</source>
        <translation>コピーしたテキストから単語を探します。</translation>
    </message>
    <message>
        <source>Например, どの, saitei или слово по-русски</source>
        <translation>例：どの、saitei、またはロシア語の単語</translation>
    </message>
    <message>
        <source>Наследовать</source>
        <translation>継承</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Настройки SRS на сайте</source>
        <translation>ウェブサイトのSRS設定</translation>
    </message>
    <message>
        <source>Настройки записи экрана в системе недоступны.</source>
        <translation>システムの画面収録設定は利用できません。</translation>
    </message>
    <message>
        <source>Настройки колоды</source>
        <translation>デッキの設定</translation>
    </message>
    <message>
        <source>Настройки отображения чтений кандзи.</source>
        <translation>漢字の読みの表示設定。</translation>
    </message>
    <message>
        <source>Настройки чтения</source>
        <translation>読書設定</translation>
    </message>
    <message>
        <source>Начать сначала</source>
        <translation>最初から再生</translation>
    </message>
    <message>
        <source>Не выбрана</source>
        <translation>未選択</translation>
    </message>
    <message>
        <source>Не знаю</source>
        <translation>わからない</translation>
    </message>
    <message>
        <source>Не найдены</source>
        <translation>見つかりません</translation>
    </message>
    <message>
        <source>Не показывать</source>
        <translation>表示しない</translation>
    </message>
    <message>
        <source>Не удалось воспроизвести аудио.</source>
        <translation>音声を再生できませんでした。</translation>
    </message>
    <message>
        <source>Не удалось добавить файл.</source>
        <translation>ファイルを追加できませんでした。</translation>
    </message>
    <message>
        <source>Не удалось загрузить всю очередь повторений.</source>
        <translation>復習キューをすべて読み込めませんでした。</translation>
    </message>
    <message>
        <source>Не удалось загрузить изображение</source>
        <translation>画像を読み込めませんでした</translation>
    </message>
    <message>
        <source>Не удалось записать файл.</source>
        <translation>ファイルを書き込めませんでした。</translation>
    </message>
    <message>
        <source>Не удалось зарегистрировать сочетание клавиш.</source>
        <translation>キーの組み合わせを登録できませんでした。</translation>
    </message>
    <message>
        <source>Не удалось импортировать конфигурацию</source>
        <translation>設定を読み込めませんでした</translation>
    </message>
    <message>
        <source>Не удалось открыть видео.</source>
        <translation>動画を開けませんでした。</translation>
    </message>
    <message>
        <source>Не удалось открыть видеофайл: %@</source>
        <translation>動画ファイルを開けませんでした: %@</translation>
    </message>
    <message>
        <source>Не удалось переместить папку.</source>
        <translation>フォルダーを移動できませんでした。</translation>
    </message>
    <message>
        <source>Не удалось прочитать библиотеку. Существующие файлы сохранены; проверьте library.json.</source>
        <translation>ライブラリを読み込めませんでした。既存のファイルは保持されています。library.json を確認してください。</translation>
    </message>
    <message>
        <source>Не удалось прочитать изображение страницы.</source>
        <translation>ページの画像を読み込めませんでした。</translation>
    </message>
    <message>
        <source>Не удалось прочитать субтитры: %@</source>
        <translation>字幕を読み込めませんでした: %@</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл.</source>
        <translation>ファイルを読み込めませんでした。</translation>
    </message>
    <message>
        <source>Не удалось разобрать XML-файл книги.</source>
        <translation>本の XML ファイルを解析できませんでした。</translation>
    </message>
    <message>
        <source>Не удалось распознать текст: </source>
        <translation>テキストを認識できませんでした: </translation>
    </message>
    <message>
        <source>Не удалось скопировать файл.</source>
        <translation>ファイルをコピーできませんでした。</translation>
    </message>
    <message>
        <source>Не удалось создать папку.</source>
        <translation>フォルダーを作成できませんでした。</translation>
    </message>
    <message>
        <source>Не удалось сохранить конфигурацию</source>
        <translation>設定を保存できませんでした</translation>
    </message>
    <message>
        <source>Не удалось сохранить слово с контекстом. Повторите добавление.</source>
        <translation>単語をコンテキスト付きで保存できませんでした。もう一度追加してください。</translation>
    </message>
    <message>
        <source>Не удалось удалить карточку.</source>
        <translation>カードを削除できませんでした。</translation>
    </message>
    <message>
        <source>Не удалось удалить папку.</source>
        <translation>フォルダーを削除できませんでした。</translation>
    </message>
    <message>
        <source>Недавно открытые</source>
        <translation>最近開いた順</translation>
    </message>
    <message>
        <source>Нет активности</source>
        <translation>アクティビティなし</translation>
    </message>
    <message>
        <source>Нет данных</source>
        <translation>データなし</translation>
    </message>
    <message>
        <source>Нет доступных колод</source>
        <translation>使えるデッキがありません</translation>
    </message>
    <message>
        <source>Нет карточек</source>
        <translation>カードなし</translation>
    </message>
    <message>
        <source>Нет перевода</source>
        <translation>訳なし</translation>
    </message>
    <message>
        <source>Нет слов для выбранного фильтра.</source>
        <translation>選択したフィルターに該当する単語はありません。</translation>
    </message>
    <message>
        <source>Ничего не найдено</source>
        <translation>見つかりませんでした</translation>
    </message>
    <message>
        <source>Ничего не найдено. Попробуйте другое название.</source>
        <translation>見つかりませんでした。別の名前をお試しください。</translation>
    </message>
    <message>
        <source>Новая</source>
        <translation>新規</translation>
    </message>
    <message>
        <source>Новая грамматика</source>
        <translation>新しい文法</translation>
    </message>
    <message>
        <source>Новые слова</source>
        <translation>新しい単語</translation>
    </message>
    <message>
        <source>Новый список</source>
        <translation>新しいリスト</translation>
    </message>
    <message>
        <source>Новых</source>
        <translation>新規</translation>
    </message>
    <message>
        <source>Новых карточек в день</source>
        <translation>1日の新しいカード数</translation>
    </message>
    <message>
        <source>Новых слов в день</source>
        <translation>1日の新しい単語数</translation>
    </message>
    <message>
        <source>Обложка отдельно</source>
        <translation>表紙を単独表示</translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation>再読み込み</translation>
    </message>
    <message>
        <source>Обновить данные</source>
        <translation>データを更新</translation>
    </message>
    <message>
        <source>Обратная сторона</source>
        <translation>裏面</translation>
    </message>
    <message>
        <source>Одна страница</source>
        <translation>単ページ</translation>
    </message>
    <message>
        <source>Операция отменена.</source>
        <translation>操作はキャンセルされました。</translation>
    </message>
    <message>
        <source>Описание</source>
        <translation>説明</translation>
    </message>
    <message>
        <source>Основные параметры запуска, сочетания клавиш и языка интерфейса.</source>
        <translation>起動、ショートカット、表示言語の基本設定。</translation>
    </message>
    <message>
        <source>Остальные</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>Останавливать видео при наведении на субтитры</source>
        <translation>字幕にカーソルを合わせたら一時停止</translation>
    </message>
    <message>
        <source>Откройте видеофайл, чтобы начать просмотр</source>
        <translation>動画ファイルを開いて視聴を始めましょう</translation>
    </message>
    <message>
        <source>Открываю книгу…</source>
        <translation>本を開いています…</translation>
    </message>
    <message>
        <source>Открываю мангу…</source>
        <translation>マンガを開いています…</translation>
    </message>
    <message>
        <source>Открыть %@</source>
        <translation>%@を開く</translation>
    </message>
    <message>
        <source>Открыть видео</source>
        <translation>動画を開く</translation>
    </message>
    <message>
        <source>Открыть настройки профиля на сайте</source>
        <translation>サイトでプロフィール設定を開く</translation>
    </message>
    <message>
        <source>Отложить до завтра</source>
        <translation>明日まで延期</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Отменить последнюю оценку</source>
        <translation>直前の評価を取り消す</translation>
    </message>
    <message>
        <source>Отпустите SRT или VTT</source>
        <translation>SRT または VTT をドロップ</translation>
    </message>
    <message>
        <source>Отпустите видеофайл</source>
        <translation>動画ファイルをドロップ</translation>
    </message>
    <message>
        <source>Оформление</source>
        <translation>外観</translation>
    </message>
    <message>
        <source>Оценка сохранена.</source>
        <translation>評価を保存しました。</translation>
    </message>
    <message>
        <source>Очередь ждёт — самое время позаниматься.</source>
        <translation>キューが待っています。今が学習のチャンスです。</translation>
    </message>
    <message>
        <source>Очередь повторений пуста.</source>
        <translation>復習キューは空です。</translation>
    </message>
    <message>
        <source>Очистить поиск</source>
        <translation>検索をクリア</translation>
    </message>
    <message>
        <source>Падение после моры</source>
        <translation>下がり目</translation>
    </message>
    <message>
        <source>Параметры отображения субтитров и запуска видео.</source>
        <translation>字幕の表示と動画の再生開始の設定。</translation>
    </message>
    <message>
        <source>Пауза</source>
        <translation>一時停止</translation>
    </message>
    <message>
        <source>Пауза в конце реплики</source>
        <translation>セリフの終わりで一時停止</translation>
    </message>
    <message>
        <source>Перевести реплику</source>
        <translation>セリフを翻訳</translation>
    </message>
    <message>
        <source>Перевод</source>
        <translation>訳</translation>
    </message>
    <message>
        <source>Перевод примера</source>
        <translation>例文の訳</translation>
    </message>
    <message>
        <source>Перевод реплики</source>
        <translation>セリフの翻訳</translation>
    </message>
    <message>
        <source>Перенести</source>
        <translation>移動</translation>
    </message>
    <message>
        <source>Перенести в</source>
        <translation>移動先</translation>
    </message>
    <message>
        <source>Перенести и удалить</source>
        <translation>移動して削除</translation>
    </message>
    <message>
        <source>Перенести карточки</source>
        <translation>カードを移動</translation>
    </message>
    <message>
        <source>Перетащите субтитры в нужное место</source>
        <translation>字幕をドラッグして好きな位置に移動</translation>
    </message>
    <message>
        <source>Переучивание</source>
        <translation>再学習</translation>
    </message>
    <message>
        <source>План на сегодня</source>
        <translation>今日のプラン</translation>
    </message>
    <message>
        <source>По названию</source>
        <translation>タイトル順</translation>
    </message>
    <message>
        <source>По умолчанию</source>
        <translation>デフォルト</translation>
    </message>
    <message>
        <source>По ширине</source>
        <translation>幅に合わせる</translation>
    </message>
    <message>
        <source>Повторение</source>
        <translation>復習</translation>
    </message>
    <message>
        <source>Повторений в день</source>
        <translation>1日の復習数</translation>
    </message>
    <message>
        <source>Повторений пока нет</source>
        <translation>まだ復習はありません</translation>
    </message>
    <message>
        <source>Повторения</source>
        <translation>復習</translation>
    </message>
    <message>
        <source>Повторите отправку оценки перед обновлением очереди.</source>
        <translation>キューを更新する前に評価を再送信してください。</translation>
    </message>
    <message>
        <source>Повторить</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>Повторить загрузку</source>
        <translation>再読み込み</translation>
    </message>
    <message>
        <source>Повторить отправку оценки</source>
        <translation>評価を再送信</translation>
    </message>
    <message>
        <source>Повторить реплику</source>
        <translation>セリフを繰り返す</translation>
    </message>
    <message>
        <source>Погружение</source>
        <translation>イマージョン</translation>
    </message>
    <message>
        <source>Подходящая грамматика не найдена.</source>
        <translation>該当する文法は見つかりませんでした。</translation>
    </message>
    <message>
        <source>Позже</source>
        <translation>後で</translation>
    </message>
    <message>
        <source>Поиск в библиотеке</source>
        <translation>ライブラリを検索</translation>
    </message>
    <message>
        <source>Поиск в колоде</source>
        <translation>デッキ内を検索</translation>
    </message>
    <message>
        <source>Показать ответ</source>
        <translation>答えを表示</translation>
    </message>
    <message>
        <source>Показать токен</source>
        <translation>トークンを表示</translation>
    </message>
    <message>
        <source>Показывать чтения</source>
        <translation>読みを表示</translation>
    </message>
    <message>
        <source>Полный экран</source>
        <translation>フルスクリーン</translation>
    </message>
    <message>
        <source>Пользовательский</source>
        <translation>カスタム</translation>
    </message>
    <message>
        <source>Пользовательский цвет</source>
        <translation>カスタムカラー</translation>
    </message>
    <message>
        <source>Попробуйте ещё раз</source>
        <translation>もう一度お試しください</translation>
    </message>
    <message>
        <source>Последняя оценка отменена.</source>
        <translation>直前の評価を取り消しました。</translation>
    </message>
    <message>
        <source>Практика</source>
        <translation>練習</translation>
    </message>
    <message>
        <source>Предыдущая реплика</source>
        <translation>前のセリフ</translation>
    </message>
    <message>
        <source>Предыдущая страница</source>
        <translation>前のページ</translation>
    </message>
    <message>
        <source>При переносе карточки и их прогресс SRS сохранятся. После переноса исходная колода будет удалена.</source>
        <translation>移動するとカードとSRSの進捗は保持されます。移動後、元のデッキは削除されます。</translation>
    </message>
    <message>
        <source>Привет, %@!</source>
        <translation>こんにちは、%@！</translation>
    </message>
    <message>
        <source>Приложение</source>
        <translation>アプリ</translation>
    </message>
    <message>
        <source>Пример</source>
        <translation>例文</translation>
    </message>
    <message>
        <source>Пример на японском</source>
        <translation>日本語の例文</translation>
    </message>
    <message>
        <source>Примеры</source>
        <translation>例文</translation>
    </message>
    <message>
        <source>Приостановить повторения</source>
        <translation>復習を一時停止</translation>
    </message>
    <message>
        <source>Проверить</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>Проверьте подключение в разделе «Настройки».</source>
        <translation>「設定」で接続を確認してください。</translation>
    </message>
    <message>
        <source>Прогресс</source>
        <translation>進捗</translation>
    </message>
    <message>
        <source>Проигрывать видео сразу после загрузки</source>
        <translation>読み込み後すぐに動画を再生</translation>
    </message>
    <message>
        <source>Произношение слов</source>
        <translation>単語の発音</translation>
    </message>
    <message>
        <source>Пропускать тишину</source>
        <translation>無音をスキップ</translation>
    </message>
    <message>
        <source>Пропущены</source>
        <translation>スキップ</translation>
    </message>
    <message>
        <source>Прослушать произношение</source>
        <translation>発音を聞く</translation>
    </message>
    <message>
        <source>Профиль</source>
        <translation>プロフィール</translation>
    </message>
    <message>
        <source>Развернуть</source>
        <translation>拡大</translation>
    </message>
    <message>
        <source>Разворот</source>
        <translation>見開き</translation>
    </message>
    <message>
        <source>Разворот справа налево</source>
        <translation>右から左への見開き</translation>
    </message>
    <message>
        <source>Разделы</source>
        <translation>セクション</translation>
    </message>
    <message>
        <source>Размер субтитров на видео</source>
        <translation>動画の字幕サイズ</translation>
    </message>
    <message>
        <source>Разрешения</source>
        <translation>権限</translation>
    </message>
    <message>
        <source>Распознано слов: %lld</source>
        <translation>認識された単語: %lld</translation>
    </message>
    <message>
        <source>Распознать слова на странице. Для реплики выделите область мышью.</source>
        <translation>ページの単語を認識します。吹き出しはマウスで範囲を選択してください。</translation>
    </message>
    <message>
        <source>Редактировать</source>
        <translation>編集</translation>
    </message>
    <message>
        <source>Редактировать карточку</source>
        <translation>カードを編集</translation>
    </message>
    <message>
        <source>Режим можно в любой момент включить или выключить в настройках. При выключении вернутся прежние язык и фуригана.</source>
        <translation>このモードは設定でいつでもオン・オフできます。オフにすると、以前の言語とふりがなに戻ります。</translation>
    </message>
    <message>
        <source>Режим можно включить на любом уровне. При выключении вернутся прежние язык интерфейса и отображение фуриганы.</source>
        <translation>このモードはどのレベルでもオンにできます。オフにすると、以前の表示言語とふりがなの表示に戻ります。</translation>
    </message>
    <message>
        <source>Режим погружения</source>
        <translation>イマージョンモード</translation>
    </message>
    <message>
        <source>Режим чтения</source>
        <translation>読書モード</translation>
    </message>
    <message>
        <source>Результат готов.</source>
        <translation>結果が出ました。</translation>
    </message>
    <message>
        <source>Результаты поиска</source>
        <translation>検索結果</translation>
    </message>
    <message>
        <source>Ровный тон</source>
        <translation>平板型</translation>
    </message>
    <message>
        <source>Сакура</source>
        <translation>桜</translation>
    </message>
    <message>
        <source>Сбросить масштаб</source>
        <translation>倍率をリセット</translation>
    </message>
    <message>
        <source>Светлая</source>
        <translation>ライト</translation>
    </message>
    <message>
        <source>Сегодня</source>
        <translation>今日</translation>
    </message>
    <message>
        <source>Серия</source>
        <translation>連続記録</translation>
    </message>
    <message>
        <source>Системная</source>
        <translation>システム</translation>
    </message>
    <message>
        <source>Сканирование отменено.</source>
        <translation>スキャンをキャンセルしました。</translation>
    </message>
    <message>
        <source>Скрыть видео-пример</source>
        <translation>動画の例を隠す</translation>
    </message>
    <message>
        <source>Скрыть субтитры</source>
        <translation>字幕を隠す</translation>
    </message>
    <message>
        <source>Скрыть токен</source>
        <translation>トークンを隠す</translation>
    </message>
    <message>
        <source>Скрыть частотные</source>
        <translation>頻出語を隠す</translation>
    </message>
    <message>
        <source>Следующая реплика</source>
        <translation>次のセリフ</translation>
    </message>
    <message>
        <source>Следующая страница</source>
        <translation>次のページ</translation>
    </message>
    <message>
        <source>Следующий показ</source>
        <translation>次の復習</translation>
    </message>
    <message>
        <source>Следующий пример</source>
        <translation>次の例</translation>
    </message>
    <message>
        <source>Слишком длинные</source>
        <translation>長すぎる</translation>
    </message>
    <message>
        <source>Слова</source>
        <translation>単語</translation>
    </message>
    <message>
        <source>Слова — по одному на строку</source>
        <translation>単語（1行に1つ）</translation>
    </message>
    <message>
        <source>Словарь</source>
        <translation>辞書</translation>
    </message>
    <message>
        <source>Слово не найдено. Проверьте распознанный текст.</source>
        <translation>単語が見つかりません。認識されたテキストを確認してください。</translation>
    </message>
    <message>
        <source>Сначала перенесите или удалите вложенные колоды.</source>
        <translation>先にサブデッキを移動または削除してください。</translation>
    </message>
    <message>
        <source>Совет: выделите текст в любом приложении и нажмите %@ для быстрого поиска.</source>
        <translation>ヒント：任意のアプリでテキストを選択し、%@ を押すとすばやく検索できます。</translation>
    </message>
    <message>
        <source>Создайте колоду в разделе «Колоды», затем добавьте слово.</source>
        <translation>「デッキ」でデッキを作成してから、単語を追加してください。</translation>
    </message>
    <message>
        <source>Сортировка</source>
        <translation>並べ替え</translation>
    </message>
    <message>
        <source>Состояние</source>
        <translation>状態</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Статистика ещё не загружена</source>
        <translation>統計はまだ読み込まれていません</translation>
    </message>
    <message>
        <source>Статистика за период</source>
        <translation>期間の統計</translation>
    </message>
    <message>
        <source>Статистика обновлена.</source>
        <translation>統計を更新しました。</translation>
    </message>
    <message>
        <source>Страница</source>
        <translation>ページ</translation>
    </message>
    <message>
        <source>Страница %lld</source>
        <translation>%lld ページ</translation>
    </message>
    <message>
        <source>Страница %lld из %lld</source>
        <translation>%lld / %lld ページ</translation>
    </message>
    <message>
        <source>Страница в архиве слишком велика или повреждена.</source>
        <translation>アーカイブ内のページが大きすぎるか、破損しています。</translation>
    </message>
    <message>
        <source>Страница манги</source>
        <translation>マンガのページ</translation>
    </message>
    <message>
        <source>Структура</source>
        <translation>構造</translation>
    </message>
    <message>
        <source>Субтитры</source>
        <translation>字幕</translation>
    </message>
    <message>
        <source>Считываю текст…</source>
        <translation>テキストを読み取り中…</translation>
    </message>
    <message>
        <source>Таймкоды реплик</source>
        <translation>セリフのタイムコード</translation>
    </message>
    <message>
        <source>Танабата</source>
        <translation>七夕</translation>
    </message>
    <message>
        <source>Теги</source>
        <translation>タグ</translation>
    </message>
    <message>
        <source>Текст</source>
        <translation>テキスト</translation>
    </message>
    <message>
        <source>Текст для поиска</source>
        <translation>検索するテキスト</translation>
    </message>
    <message>
        <source>Текст не распознан. Выделите реплику крупнее или введите текст вручную.</source>
        <translation>テキストを認識できませんでした。吹き出しを大きめに選択するか、手動で入力してください。</translation>
    </message>
    <message>
        <source>Тема и цвет интерфейса применяются сразу и сохраняются между запусками.</source>
        <translation>テーマと色はすぐに適用され、次回の起動にも引き継がれます。</translation>
    </message>
    <message>
        <source>Тема интерфейса</source>
        <translation>テーマ</translation>
    </message>
    <message>
        <source>Темп сегодня</source>
        <translation>今日のペース</translation>
    </message>
    <message>
        <source>Токен подключает приложение к вашему аккаунту Korvanel. После ввода, изменения или удаления он сохраняется автоматически, а данные обновляются.</source>
        <translation>トークンはアプリをKorvanelアカウントに接続します。入力、変更、削除すると自動的に保存され、データが更新されます。</translation>
    </message>
    <message>
        <source>Токен сохранён.</source>
        <translation>トークンを保存しました。</translation>
    </message>
    <message>
        <source>Только кана</source>
        <translation>かなのみ</translation>
    </message>
    <message>
        <source>Только частотные</source>
        <translation>頻出語のみ</translation>
    </message>
    <message>
        <source>Точные совпадения</source>
        <translation>完全一致</translation>
    </message>
    <message>
        <source>Тёмная</source>
        <translation>ダーク</translation>
    </message>
    <message>
        <source>Увеличить</source>
        <translation>拡大</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Удалить из библиотеки</source>
        <translation>ライブラリから削除</translation>
    </message>
    <message>
        <source>Удалить из библиотеки?</source>
        <translation>ライブラリから削除しますか？</translation>
    </message>
    <message>
        <source>Удалить колоду</source>
        <translation>デッキを削除</translation>
    </message>
    <message>
        <source>Удалить колоду?</source>
        <translation>デッキを削除しますか？</translation>
    </message>
    <message>
        <source>Удалить обложку</source>
        <translation>カバーを削除</translation>
    </message>
    <message>
        <source>Удалить слово из колоды</source>
        <translation>単語をデッキから削除</translation>
    </message>
    <message>
        <source>Удалить слово из колоды?</source>
        <translation>単語をデッキから削除しますか？</translation>
    </message>
    <message>
        <source>Удаляю колоду…</source>
        <translation>デッキを削除しています…</translation>
    </message>
    <message>
        <source>Удержание</source>
        <translation>定着率</translation>
    </message>
    <message>
        <source>Удержание — доля ответов без «Снова». %@</source>
        <translation>定着率は「もう一度」以外の回答の割合です。%@</translation>
    </message>
    <message>
        <source>Уже в колоде</source>
        <translation>デッキに追加済み</translation>
    </message>
    <message>
        <source>Уже в колоде: %lld</source>
        <translation>デッキに既存: %lld</translation>
    </message>
    <message>
        <source>Уменьшить</source>
        <translation>縮小</translation>
    </message>
    <message>
        <source>Уровень</source>
        <translation>レベル</translation>
    </message>
    <message>
        <source>Участник Korvanel</source>
        <translation>Korvanel ユーザー</translation>
    </message>
    <message>
        <source>Файл не является ZIP-архивом или повреждён.</source>
        <translation>ファイルが ZIP アーカイブではないか、破損しています。</translation>
    </message>
    <message>
        <source>Форма</source>
        <translation>形</translation>
    </message>
    <message>
        <source>Хирагана</source>
        <translation>ひらがな</translation>
    </message>
    <message>
        <source>Цвет системы</source>
        <translation>システムの色</translation>
    </message>
    <message>
        <source>Цвет субтитров на видео</source>
        <translation>動画の字幕の色</translation>
    </message>
    <message>
        <source>Цветовая палитра</source>
        <translation>カラーパレット</translation>
    </message>
    <message>
        <source>Частое</source>
        <translation>頻出</translation>
    </message>
    <message>
        <source>Частотность</source>
        <translation>頻出度</translation>
    </message>
    <message>
        <source>Частотные сначала</source>
        <translation>頻出語を先に</translation>
    </message>
    <message>
        <source>Часть речи</source>
        <translation>品詞</translation>
    </message>
    <message>
        <source>Чтение</source>
        <translation>読み</translation>
    </message>
    <message>
        <source>Экспортировать настройки</source>
        <translation>設定をエクスポート</translation>
    </message>
    <message>
        <source>Экспортируются интерфейс, поиск, фуригана, Auto OCR, субтитры, горячая клавиша, виды и обложки колод.</source>
        <translation>インターフェース、検索、ふりがな、自動OCR、字幕、ホットキー、デッキの表示とカバーをエクスポートします。</translation>
    </message>
    <message>
        <source>Это слово уже есть в этой колоде</source>
        <translation>この単語はすでにこのデッキにあります</translation>
    </message>
    <message>
        <source>Этот видеофайл не поддерживается системой.</source>
        <translation>この動画ファイルはシステムでサポートされていません。</translation>
    </message>
    <message>
        <source>Этот формат файла не поддерживается.</source>
        <translation>このファイル形式には対応していません。</translation>
    </message>
    <message>
        <source>Эту колоду нельзя удалить.</source>
        <translation>このデッキは削除できません。</translation>
    </message>
    <message>
        <source>Язык</source>
        <translation>言語</translation>
    </message>
    <message>
        <source>Язык интерфейса</source>
        <translation>表示言語</translation>
    </message>
    <message>
        <source>Японский интерфейс без фуриганы</source>
        <translation>ふりがななしの日本語インターフェース</translation>
    </message>
    <message>
        <source>Японско-русский словарь</source>
        <translation>和露辞典</translation>
    </message>
    <message>
        <source>в файле нет дорожек для воспроизведения</source>
        <translation>ファイルに再生できるトラックがありません</translation>
    </message>
    <message>
        <source>вежл.</source>
        <translation>丁寧語</translation>
    </message>
    <message>
        <source>вспом. прил.</source>
        <translation>補助形容詞</translation>
    </message>
    <message>
        <source>гл.</source>
        <translation>動詞</translation>
    </message>
    <message>
        <source>дней</source>
        <translation>日</translation>
    </message>
    <message>
        <source>к повторению</source>
        <translation>復習待ち</translation>
    </message>
    <message>
        <source>карточек</source>
        <translation>枚</translation>
    </message>
    <message>
        <source>лингв.</source>
        <translation>言語学</translation>
    </message>
    <message>
        <source>междометие</source>
        <translation>感動詞</translation>
    </message>
    <message>
        <source>местоимение</source>
        <translation>代名詞</translation>
    </message>
    <message>
        <source>нареч.</source>
        <translation>副詞</translation>
    </message>
    <message>
        <source>нареч. с と</source>
        <translation>と副詞</translation>
    </message>
    <message>
        <source>не удалось включить вывод звука</source>
        <translation>音声出力を開始できませんでした</translation>
    </message>
    <message>
        <source>не удалось включить вывод изображения</source>
        <translation>映像出力を開始できませんでした</translation>
    </message>
    <message>
        <source>не хватило памяти</source>
        <translation>メモリが不足しました</translation>
    </message>
    <message>
        <source>неизвестная ошибка проигрывателя</source>
        <translation>不明なプレーヤーエラー</translation>
    </message>
    <message>
        <source>новых</source>
        <translation>新規</translation>
    </message>
    <message>
        <source>повторений</source>
        <translation>回</translation>
    </message>
    <message>
        <source>почтительное</source>
        <translation>尊敬語</translation>
    </message>
    <message>
        <source>префикс</source>
        <translation>接頭辞</translation>
    </message>
    <message>
        <source>прил.</source>
        <translation>形容詞</translation>
    </message>
    <message>
        <source>прил. taru</source>
        <translation>タル形容詞</translation>
    </message>
    <message>
        <source>прил. перед сущ.</source>
        <translation>連体詞</translation>
    </message>
    <message>
        <source>приор. форма</source>
        <translation>優先表記</translation>
    </message>
    <message>
        <source>разг.</source>
        <translation>口語</translation>
    </message>
    <message>
        <source>редк.</source>
        <translation>まれ</translation>
    </message>
    <message>
        <source>редк. форма</source>
        <translation>まれな表記</translation>
    </message>
    <message>
        <source>связка</source>
        <translation>繋辞</translation>
    </message>
    <message>
        <source>сегодня</source>
        <translation>今日</translation>
    </message>
    <message>
        <source>скромн.</source>
        <translation>謙譲語</translation>
    </message>
    <message>
        <source>сленг</source>
        <translation>俗語</translation>
    </message>
    <message>
        <source>сокр.</source>
        <translation>略語</translation>
    </message>
    <message>
        <source>союз</source>
        <translation>接続詞</translation>
    </message>
    <message>
        <source>суффикс</source>
        <translation>接尾辞</translation>
    </message>
    <message>
        <source>сущ.</source>
        <translation>名詞</translation>
    </message>
    <message>
        <source>сущ. времени</source>
        <translation>時の名詞</translation>
    </message>
    <message>
        <source>сущ. нареч.</source>
        <translation>副詞的名詞</translation>
    </message>
    <message>
        <source>сущ. с の</source>
        <translation>の形容詞</translation>
    </message>
    <message>
        <source>сущ. собств.</source>
        <translation>固有名詞</translation>
    </message>
    <message>
        <source>сущ.-преф.</source>
        <translation>接頭名詞</translation>
    </message>
    <message>
        <source>сущ.-суф.</source>
        <translation>接尾名詞</translation>
    </message>
    <message>
        <source>сч. слово</source>
        <translation>助数詞</translation>
    </message>
    <message>
        <source>уничиж.</source>
        <translation>軽蔑語</translation>
    </message>
    <message>
        <source>устар.</source>
        <translation>古語</translation>
    </message>
    <message>
        <source>файл не удалось прочитать</source>
        <translation>ファイルを読み込めませんでした</translation>
    </message>
    <message>
        <source>формат файла не поддерживается</source>
        <translation>ファイル形式はサポートされていません</translation>
    </message>
    <message>
        <source>формат файла не распознан</source>
        <translation>ファイル形式を認識できませんでした</translation>
    </message>
    <message>
        <source>частица</source>
        <translation>助詞</translation>
    </message>
    <message>
        <source>числ.</source>
        <translation>数詞</translation>
    </message>
</context>
</TS>
