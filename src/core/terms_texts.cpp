/*
 * Holds the terms of service as two HTML documents, one English and one Japanese, each a single
 * string constant with no code around it. Both carry the same seventeen articles in the same
 * order, so a change to one needs its counterpart in the other, including the version and date
 * lines at the top, which are plain prose. A const pointer at namespace scope has internal linkage
 * unless an earlier declaration makes it extern, so another source file can link to these names
 * only if such a declaration is seen before the definitions.
 */
#include "core/constants.h"

namespace korvane {

// The terms of service shown at first start and from the File menu.
const char* const TERMS_TEXT_EN = R"HTML(<h2>Korvane Terms of Service</h2>
<p><b>Last Updated: March 31, 2026 / Version: 1.0</b></p>

<h3>Article 1 (Purpose)</h3>
<p>These terms set the conditions under which you may use Korvane (the "Software"). By using the Software you agree to these terms.</p>

<h3>Article 2 (License)</h3>
<p>You may use the Software free of charge for personal and educational purposes. Commercial use, including streaming and tutorial videos, is also allowed without prior notice to the developer.</p>

<h3>Article 3 (Intellectual Property)</h3>
<p>All rights in the Software remain with the developer. This license does not transfer any of those rights to you.</p>

<h3>Article 4 (Prohibited Activities)</h3>
<p>You must not:</p>
<ul>
<li>reverse engineer the Software or redistribute modified versions of it;</li>
<li>cheat in online battles or attack the online services;</li>
<li>harass or threaten other users;</li>
<li>place an excessive load on the servers;</li>
<li>use the Software for any illegal purpose.</li>
</ul>

<h3>Article 5 (Online Features)</h3>
<p>When you use the online features:</p>
<ul>
<li>do not choose player names that are inappropriate or offensive;</li>
<li>do not post offensive or abusive messages in chat;</li>
<li>follow the instructions of the server administrators.</li>
</ul>

<h3>Article 6 (User-Generated Content)</h3>
<p>You are responsible for the names, messages and other content you post. The developer is not liable for content posted by other users.</p>

<h3>Article 7 (Account Suspension and Deletion)</h3>
<p>An account may be suspended or deleted without notice, in particular when:</p>
<ul>
<li>it breaks these terms;</li>
<li>it is used for cheating or for attacks on the servers;</li>
<li>it harasses other users;</li>
<li>the server administrators judge it necessary for the service.</li>
</ul>
<p>The developer is not liable for any loss caused by such a suspension or deletion.</p>

<h3>Article 8 (Use by Minors)</h3>
<p>Minors need the consent of a parent or guardian to use the Software. Supervision is recommended when minors use the online features.</p>

<h3>Article 9 (Disclaimer and Limitation of Liability)</h3>
<p>You use the Software at your own risk. The developer gives no guarantee that it is free of faults or fit for any purpose. To the extent permitted by law, the developer's liability is limited to zero yen.</p>

<h3>Article 10 (Data Handling)</h3>
<p>Your solves and settings are stored on your own computer. When you use the online features, your player name and your times are shared with other users through the server. The developer does not collect or sell personal data.</p>

<h3>Article 11 (Communication Security Notice)</h3>
<p>Online traffic may not be encrypted. Do not send passwords or personal information in chat.</p>

<h3>Article 12 (Third-Party Server Disclaimer)</h3>
<p>Users may run their own battle servers. The developer is responsible only for the servers it runs itself, not for servers run by others.</p>

<h3>Article 13 (Streaming &amp; Recording)</h3>
<p>You may record and stream the Software freely. Use the options that hide player names and chat to protect other users.</p>

<h3>Article 14 (Service Termination)</h3>
<p>The online service may end without notice. Your local data remains on your computer, but the online features stop working.</p>

<h3>Article 15 (Changes to Terms)</h3>
<p>These terms may change with updates of the Software. When they change, your agreement is asked for again at start-up.</p>

<h3>Article 16 (Applicability to Past Versions)</h3>
<p>The latest terms apply to every released version of the Software. They can be read on the product's home page.</p>

<h3>Article 17 (Governing Law)</h3>
<p>These terms are governed by the laws of Japan.</p>
)HTML";

// The raw literal runs until a closing parenthesis followed by HTML and a quote, so quotes,
// ordinary parentheses and line breaks in the text need no escaping; that closing sequence must
// not occur inside the text. The line breaks become part of the string, but HTML treats them as
// plain white space. Since the content is markup, a literal ampersand or angle bracket has to be
// written as an entity, as in the heading of article 13 in the English text. This is an ordinary
// narrow literal, so its Japanese characters are UTF-8 bytes only when the compiler's execution
// character set is UTF-8.
const char* const TERMS_TEXT_JA = R"HTML(<h2>Korvane 利用規約</h2>
<p><b>最終更新日: 2026年3月31日 / バージョン: 1.0</b></p>

<h3>第1条（目的）</h3>
<p>本規約は、Korvane（以下「本ソフトウェア」）の利用条件を定めるものです。本ソフトウェアを利用した時点で、本規約に同意したものとみなします。</p>

<h3>第2条（利用許諾）</h3>
<p>本ソフトウェアは、個人利用および教育目的で無料で利用できます。配信や解説動画を含む商用利用も、開発者への事前連絡なしに行えます。</p>

<h3>第3条（知的財産権）</h3>
<p>本ソフトウェアに関する権利はすべて開発者に帰属します。本規約による利用許諾は、これらの権利を利用者に移転するものではありません。</p>

<h3>第4条（禁止事項）</h3>
<p>利用者は、次の行為をしてはなりません。</p>
<ul>
<li>本ソフトウェアのリバースエンジニアリング、または改変版の再配布</li>
<li>オンライン対戦での不正行為、またはオンラインサービスへの攻撃</li>
<li>他の利用者への嫌がらせや脅迫</li>
<li>サーバーに過度な負荷をかける行為</li>
<li>法令に違反する目的での利用</li>
</ul>

<h3>第5条（オンライン機能）</h3>
<p>オンライン機能を利用するときは、次のことを守ってください。</p>
<ul>
<li>不適切または攻撃的なプレイヤー名を使わないこと</li>
<li>チャットで攻撃的・侮辱的な発言をしないこと</li>
<li>サーバー管理者の指示に従うこと</li>
</ul>

<h3>第6条（ユーザー生成コンテンツ）</h3>
<p>利用者が投稿した名前やメッセージなどの内容については、利用者自身が責任を負います。開発者は、他の利用者が投稿した内容について責任を負いません。</p>

<h3>第7条（アカウントの停止・削除）</h3>
<p>次のような場合、アカウントを予告なく停止または削除することがあります。</p>
<ul>
<li>本規約に違反したとき</li>
<li>不正行為やサーバーへの攻撃に使われたとき</li>
<li>他の利用者に嫌がらせをしたとき</li>
<li>サービス運営上、サーバー管理者が必要と判断したとき</li>
</ul>
<p>これによって生じた損害について、開発者は責任を負いません。</p>

<h3>第8条（未成年者の利用）</h3>
<p>未成年者が本ソフトウェアを利用するには、保護者の同意が必要です。オンライン機能を利用する場合は、保護者の見守りをおすすめします。</p>

<h3>第9条（免責事項および責任の制限）</h3>
<p>本ソフトウェアの利用は、利用者自身の責任で行ってください。開発者は、本ソフトウェアに不具合がないこと、特定の目的に適合することを保証しません。法令で認められる範囲で、開発者の賠償責任の上限は0円とします。</p>

<h3>第10条（データの取り扱い）</h3>
<p>記録や設定は利用者のコンピューターに保存されます。オンライン機能を利用すると、プレイヤー名とタイムがサーバーを通じて他の利用者と共有されます。開発者が個人情報を収集・販売することはありません。</p>

<h3>第11条（通信のセキュリティに関する注意）</h3>
<p>オンライン通信は暗号化されていない場合があります。チャットでパスワードや個人情報を送らないでください。</p>

<h3>第12条（第三者サーバーに関する免責）</h3>
<p>利用者は独自の対戦サーバーを運営できます。開発者が責任を負うのは、開発者自身が運営するサーバーに限られます。</p>

<h3>第13条（配信・録画）</h3>
<p>本ソフトウェアの録画や配信は自由に行えます。他の利用者を守るため、プレイヤー名やチャットを隠すオプションをご利用ください。</p>

<h3>第14条（サービスの終了）</h3>
<p>オンラインサービスは予告なく終了することがあります。ローカルのデータは残りますが、オンライン機能は利用できなくなります。</p>

<h3>第15条（規約の変更）</h3>
<p>本規約は、本ソフトウェアの更新に伴い変更されることがあります。変更された場合は、起動時にあらためて同意をお願いします。</p>

<h3>第16条（過去のバージョンへの適用）</h3>
<p>最新の規約は、これまでに公開されたすべてのバージョンに適用されます。規約は本製品のホームページで確認できます。</p>

<h3>第17条（準拠法）</h3>
<p>本規約は日本法に準拠します。</p>
)HTML";

}  // namespace korvane
